#!/usr/bin/env bash
# End-to-end checks of the zrutil tool on files made here. Usage: tool_test.sh ZRUTIL SOURCE CASE
set -euo pipefail
zrutil=$1
source_dir=$2
case_name=$3
work=$(mktemp -d)
# A sink or peer that a failed check left running ends with the script.
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"

# The tool takes its locale from the environment: the checks run in the C locale unless a case
# sets another.
export LC_ALL=C

fail() { echo "FAIL: $*" >&2; exit 1; }
expect_status() {  # expected command...
  local want=$1; shift
  set +e; "$@" >out.txt 2>err.txt; local got=$?; set -e
  [ "$got" -eq "$want" ] || { cat out.txt err.txt >&2; fail "$* gave status $got, expected $want"; }
}
# Strict: the bytes must be UTF-8 (Python's standard input would let bad bytes through).
is_json() { python3 -c 'import json,sys; json.loads(sys.stdin.buffer.read().decode())' < "$1"; }
# The command (run with a file-size limit of 1 KiB) fails, and leaves its output file as it was
# and no temporary file beside it.
expect_output_kept() {  # output command...
  local output=$1; shift
  printf 'old output' > "$output"
  expect_status 1 bash -c 'ulimit -f 1; exec "$@"' limit "$@"
  grep -q 'File too large' err.txt || fail "$*: $(cat err.txt)"
  [ "$(cat "$output")" = "old output" ] || fail "$* destroyed $output"
  [ -z "$(ls -A | grep zrcopy)" ] || fail "$* left $(ls -A | grep zrcopy)"
}

# Runs the sink command given in the background ($sink) and waits until it tells its port
# ($port).
start_sink() {  # command...
  rm -f sink.txt  # the sink makes it anew: no line of an earlier one is read as its own
  "$@" > sink.txt 2>&1 &
  sink=$!
  for _ in $(seq 100); do
    grep -qs '^listening on\|"kind": "listening"' sink.txt || ! kill -0 "$sink" 2>/dev/null && break
    sleep 0.1
  done
  port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p; s/.*"address": "[^"]*:\([0-9]*\)".*/\1/p' sink.txt)
  [ -n "$port" ] || fail "the sink tells no port: $(cat sink.txt)"
}
# Waits up to 5 s for a line of the sink that matches `pattern`.
await_sink_line() {  # pattern
  for _ in $(seq 50); do grep -q "$1" sink.txt && return; sleep 0.1; done
  fail "the sink printed no line '$1': $(cat sink.txt)"
}
# Waits up to 5 s for `file` to hold `text` (what a sender sent has been stored).
await_stored() {  # file text
  for _ in $(seq 50); do [ "$(cat "$1" 2>/dev/null)" = "$2" ] && return; sleep 0.1; done
  fail "$1 holds '$(cat "$1" 2>/dev/null)', not '$2'"
}
# Waits up to 5 s for the sink to end, and checks its status.
await_sink_end() {  # status
  for _ in $(seq 50); do kill -0 "$sink" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$sink" 2>/dev/null; then
    kill "$sink"
    fail "the sink did not end: $(cat sink.txt)"
  fi
  set +e; wait "$sink"; local got=$?; set -e
  [ "$got" -eq "$1" ] || fail "the sink ended with status $got, expected $1: $(cat sink.txt)"
}

# An archive written by the library: a class table, then an owning object list of collections.
tail -c +2 "$source_dir/fuzz/corpus/fuzz_archive/mixed" > mixed.arc

case "$case_name" in
  help)
    expect_status 0 "$zrutil" --help
    grep -q '^  archive ' out.txt || fail "--help lists no archive command"
    for c in demo archive prefs registry dsc calc md5 blowfish charmap xls curve send receive colors language unzip uuid; do
      expect_status 0 "$zrutil" help "$c"
      expect_status 0 "$zrutil" "$c" --help
    done
    expect_status 2 "$zrutil" help no-such-command
    ;;
  demo)
    expect_status 0 "$zrutil" demo
    grep -q '3-compared  identical true' out.txt || fail "demo did not compare equal"
    grep -q 'name "DemoProfile"' out.txt || fail "demo shows no class table"
    grep -q '@0 item  class "DemoSettings"' out.txt || fail "demo shows no item"
    folder=$(sed -n 's/^demo  registry "\(.*\)\/registry.sqlite".*/\1/p' out.txt)
    [ -n "$folder" ] && [ ! -e "$folder" ] || fail "the demo registry was left behind"
    expect_status 0 "$zrutil" demo --keep --json
    kept=$(sed -n 's/.*"kept": "\([^"]*\)".*/\1/p' out.txt)
    [ -f "$kept/registry.sqlite" ] || fail "--keep did not keep the registry"
    rm -rf "$kept"
    ;;
  prefs)
    export ZRUTIL_USER_REGISTRY="$work/registry.sqlite"
    app=(--app "Acme Sign" --profile Designer)
    expect_status 1 "$zrutil" prefs list "${app[@]}"
    # An item stored from a file, listed, exported, shown decoded and deleted.
    tail -c +2 "$source_dir/fuzz/corpus/fuzz_archive/strings" > strings.arc
    expect_status 0 "$zrutil" prefs import Raw strings.arc "${app[@]}"
    expect_status 0 "$zrutil" prefs list "${app[@]}" --json
    grep -q '"kind": "item", "name": "Raw", "bytes": '"$(stat -c %s strings.arc)" out.txt ||
      fail "list: $(cat out.txt)"
    expect_status 0 "$zrutil" prefs export Raw back.arc "${app[@]}"
    cmp strings.arc back.arc || fail "export differs from import"
    # A collection item with its class table beside it, as the settings store keeps them.
    printf '\x03\x00\x05\x00\x00\x00\x01\x07\x00\x00\x00\x01\x00\x02\x0b\x00\x00\x00\xff\xfe\xff\x01\x78\x00' > arr.bin
    expect_status 0 "$zrutil" prefs import AStringArray arr.bin "${app[@]}"
    expect_status 0 "$zrutil" prefs show AStringArray "${app[@]}"
    grep -q 'string  value "x"' out.txt || fail "show: $(cat out.txt)"
    expect_status 0 "$zrutil" prefs delete Raw "${app[@]}"
    expect_status 1 "$zrutil" prefs show Raw "${app[@]}"
    expect_status 2 "$zrutil" prefs show Raw
    expect_status 2 "$zrutil" prefs frobnicate "${app[@]}"
    ;;
  registry)
    export ZRUTIL_USER_REGISTRY="$work/registry.sqlite"
    key='HKCU\Software\Acme Sign'
    # A file as the Windows registry editor writes one: UTF-16LE with a byte-order mark, CRLF.
    printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
      '[HKEY_CURRENT_USER\Software\Acme Sign]' '"Printer"="Cutter \"1\""' '"Jobs"=dword:0000000c' \
      '"Paths"=hex(7):61,00,00,00,62,00,00,00,\' '  00,00' '' \
      '[HKEY_CURRENT_USER\Software\Acme Sign\Designer\Preferences_x64]' |
      iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } > acme.reg
    expect_status 0 "$zrutil" registry import acme.reg --dry-run
    grep -q 'would-change 5' out.txt || fail "dry run: $(cat out.txt)"
    expect_status 1 "$zrutil" registry query "$key"
    expect_status 0 "$zrutil" registry import acme.reg
    grep -q 'line 5  action "set-value"  key "HKEY_CURRENT_USER\\\\Software\\\\Acme Sign"  name "Jobs"  type "REG_DWORD"  outcome "added"' out.txt ||
      fail "import: $(cat out.txt)"
    expect_status 0 "$zrutil" registry query "$key" --json
    is_json out.txt || fail "query --json is not JSON: $(cat out.txt)"
    grep -q '"name": "Printer", "type": "REG_SZ", "size": 22, "text": "Cutter \\"1\\""' out.txt ||
      fail "query: $(cat out.txt)"
    expect_status 0 "$zrutil" registry query "$key"
    grep -q 'subkey  name "HKEY_CURRENT_USER\\\\Software\\\\Acme Sign\\\\Designer"' out.txt ||
      fail "query: $(cat out.txt)"
    # A settings item stored with prefs crosses to a fresh store in an exported file and is
    # decoded there.
    printf '\x03\x00\x05\x00\x00\x00\x01\x07\x00\x00\x00\x01\x00\x02\x0b\x00\x00\x00\xff\xfe\xff\x01\x78\x00' > arr.bin
    app=(--app "Acme Sign" --profile Designer)
    expect_status 0 "$zrutil" prefs import AStringArray arr.bin "${app[@]}"
    expect_status 0 "$zrutil" registry export "$key" out.reg
    [ "$(head -c 2 out.reg | od -An -tx1 | tr -d ' ')" = fffe ] || fail "no byte-order mark"
    iconv -f UTF-16LE -t UTF-8 out.reg > out.txt
    grep -q $'^"Jobs"=dword:0000000c\r$' out.txt || fail "export: $(cat out.txt)"
    grep -q $'^"AStringArray"=hex:03,00,05,00,00,00,01,07,00,00,00,01,00,02,0b,00,00,00,ff,fe,\\\\\r$' out.txt ||
      fail "export: $(cat out.txt)"
    export ZRUTIL_USER_REGISTRY="$work/fresh.sqlite"
    expect_status 0 "$zrutil" registry import out.reg
    expect_status 0 "$zrutil" prefs show AStringArray "${app[@]}"
    grep -q 'string  value "x"' out.txt || fail "show after the crossing: $(cat out.txt)"
    expect_status 0 "$zrutil" registry export "$key" again.reg
    cmp out.reg again.reg || fail "the fresh store exports other content"
    # A bad line anywhere changes nothing and is named.
    printf 'REGEDIT4\n[HKCU\\Software\\Acme Sign]\n"Jobs"=dword:1\n"Bad"=hex(c):00\n' > bad.reg
    expect_status 1 "$zrutil" registry import bad.reg
    grep -qx "zrutil: bad.reg: line 4: unknown value type hex(c); .*" err.txt ||
      fail "error line: $(cat err.txt)"
    expect_status 0 "$zrutil" registry export "$key" after.reg
    cmp out.reg after.reg || fail "a refused file changed the store"
    expect_status 2 "$zrutil" registry query 'HKEY_CLASSES_ROOT\.reg'
    expect_status 2 "$zrutil" registry export "$key"
    expect_status 2 "$zrutil" registry query "$key" --dry-run
    expect_status 2 "$zrutil" registry frobnicate
    ;;
  archive-dump)
    expect_status 0 "$zrutil" archive dump mixed.arc
    grep -q 'object  number 1  class "AObList"  body 180  end-marker "0D 90"' out.txt ||
      fail "no list object"
    grep -q 'words "1 4294967295"' out.txt || fail "words not decoded"
    grep -q 'reference  number 2  class "ADWordArray"' out.txt || fail "no reference"
    expect_status 0 "$zrutil" archive dump mixed.arc --json
    grep -q '"kind": "class-table"' out.txt || fail "JSON lacks the class table"
    ;;
  archive-damaged)
    head -c 300 mixed.arc > cut.arc
    expect_status 1 "$zrutil" archive dump cut.arc
    grep -q "^zrutil: cut.arc: damaged at byte 202: .*(archive cause 3, unexpected end of file)$" \
      err.txt || fail "unexpected error line: $(cat err.txt)"
    [ "$(wc -l < err.txt)" -eq 1 ] || fail "more than one error line"
    expect_status 1 "$zrutil" archive dump missing.arc
    expect_status 2 "$zrutil" archive dump
    ;;
  md5)
    head -c 100000 /dev/urandom > r.bin
    printf '' > empty.bin
    expect_status 0 "$zrutil" md5 r.bin empty.bin
    md5sum r.bin empty.bin > want.txt
    cmp out.txt want.txt || fail "md5 differs from md5sum"
    expect_status 0 "$zrutil" md5 --json empty.bin
    grep -q '"file": "empty.bin", "md5": "d41d8cd98f00b204e9800998ecf8427e"' out.txt ||
      fail "md5 JSON: $(cat out.txt)"
    # A file that cannot be read gives the system's reason.
    expect_status 1 "$zrutil" md5 missing.bin . r.bin
    grep -qx 'zrutil: missing.bin: No such file or directory' err.txt &&
      grep -qx 'zrutil: \.: Is a directory' err.txt || fail "md5 errors: $(cat err.txt)"
    grep -q ' r.bin$' out.txt || fail "md5 stopped at the first error"
    # A file name that is not UTF-8: its undecodable byte is escaped, the output stays JSON.
    printf '' > $'l\xe9.bin'
    expect_status 0 "$zrutil" md5 --json $'l\xe9.bin'
    is_json out.txt && grep -qF '"file": "l\udce9.bin"' out.txt ||
      fail "md5 JSON of a non-UTF-8 name: $(cat out.txt)"
    ;;
  blowfish)
    head -c 1001 /dev/urandom > plain.bin
    printf 'correct horse battery staple\n' > key.txt
    for mode in ecb cbc cfb; do
      expect_status 0 "$zrutil" blowfish encrypt --mode $mode --key-file key.txt --iv 0011223344556677 --pad plain.bin enc.bin
      cmp -s plain.bin enc.bin && fail "$mode left the data as it was"
      expect_status 0 "$zrutil" blowfish decrypt --mode $mode --key-file - --iv 0011223344556677 --pad enc.bin dec.bin < key.txt
      cmp plain.bin dec.bin || fail "$mode round trip differs"
    done
    expect_status 1 "$zrutil" blowfish encrypt --mode ecb --key-file key.txt plain.bin enc.bin
    grep -q 'plain.bin: Incorrect buffer length' err.txt || fail "length not refused"
    expect_status 2 "$zrutil" blowfish encrypt --mode ecb --key secret plain.bin enc.bin
    # Blowfish takes 56 key bytes; a longer key is refused rather than cut.
    head -c 56 /dev/zero | tr '\0' k > key56.txt && echo >> key56.txt
    expect_status 0 "$zrutil" blowfish encrypt --mode ecb --key-file key56.txt --pad plain.bin enc.bin
    head -c 57 /dev/zero | tr '\0' k > key57.txt
    expect_status 1 "$zrutil" blowfish encrypt --mode ecb --key-file key57.txt --pad plain.bin enc57.bin
    grep -q '^zrutil: key57.txt: the key has 57 bytes; Blowfish takes at most 56$' err.txt ||
      fail "long key: $(cat err.txt)"
    [ ! -e enc57.bin ] || fail "a refused key left output"
    # Failed writes fail the command; an existing output survives them.
    expect_status 1 "$zrutil" blowfish encrypt --mode ecb --key-file key.txt --pad plain.bin /dev/full
    grep -q '^zrutil: /dev/full: No space left on device$' err.txt || fail "$(cat err.txt)"
    head -c 5000 /dev/urandom > long.bin
    expect_output_kept enc.bin "$zrutil" blowfish encrypt --mode ecb --key-file key.txt --pad long.bin enc.bin
    ;;
  charmap)
    printf 'A\x80\x8a' > mac.txt
    expect_status 0 "$zrutil" charmap mac2win --codepage 1252 mac.txt win.txt
    [ "$(od -An -tx1 win.txt | tr -d ' \n')" = "41c4e4" ] || fail "mac2win gave $(od -An -tx1 win.txt)"
    expect_status 0 "$zrutil" charmap win2mac --codepage 1252 win.txt back.txt
    cmp mac.txt back.txt || fail "round trip differs"
    expect_status 2 "$zrutil" charmap mac2win --codepage 437 mac.txt win.txt
    # A replaced output keeps its permission bits; failed writes leave it as it was.
    chmod 640 win.txt
    expect_status 0 "$zrutil" charmap mac2win --codepage 1252 mac.txt win.txt
    [ "$(stat -c %a win.txt)" = 640 ] || fail "mode became $(stat -c %a win.txt)"
    expect_status 1 "$zrutil" charmap mac2win --codepage 1252 mac.txt /dev/full
    head -c 5000 /dev/zero > long.txt
    expect_output_kept win.txt "$zrutil" charmap mac2win --codepage 1252 long.txt win.txt
    ;;
  xls)
    printf 'a,b\n"x,y",\n' > t.csv
    expect_status 0 "$zrutil" xls t.csv t.xls
    want="09080600000010000000"                   # begin of file
    want+="000008000000020000000a00"               # dimensions, declaring the 2 rows
    want+="0400090000000000ffff000161"             # label "a" at row 0, column 0
    want+="0400090000000100ffff000162"             # label "b" at row 0, column 1
    want+="04000b0001000000ffff0003782c79"         # label "x,y" at row 1
    want+="0400080001000100ffff0000"               # the empty field
    want+="0a000000"                               # end of file
    [ "$(od -An -tx1 t.xls | tr -d ' \n')" = "$want" ] || fail "xls bytes: $(od -An -tx1 t.xls)"
    # Failed writes: a full device, and a file-size limit that an existing sheet survives.
    expect_status 1 "$zrutil" xls t.csv /dev/full
    grep -q '^zrutil: /dev/full: No space left on device$' err.txt || fail "$(cat err.txt)"
    seq 1 2000 > rows.csv
    expect_output_kept t.xls "$zrutil" xls rows.csv t.xls
    ;;
  curve)
    expect_status 0 "$zrutil" curve eval --type cubic --points "0,0 1,1" 0.25 2
    [ "$(cat out.txt)" = "$(printf '0.25 0.25\n2 0')" ] || fail "cubic values: $(cat out.txt)"
    expect_status 0 "$zrutil" curve eval --type line --points "0,0 0.5,0.7 1,1" 0.5 0.75
    [ "$(cat out.txt)" = "$(printf '0.5 0.7\n0.75 0.85')" ] || fail "line values: $(cat out.txt)"
    expect_status 0 "$zrutil" curve eval --type smooth --points "0,0 0.5,0.7,0.5 1,1" --json 0.5
    grep -q '"kind": "curve", "type": "smooth", "points": 3' out.txt || fail "curve JSON"
    expect_status 2 "$zrutil" curve eval --type cubic --points "0,0" 0.5
    # Negative x values are values, not options.
    expect_status 0 "$zrutil" curve eval --type line --points "-1,0 1,1" -0.5 -.25
    [ "$(cat out.txt)" = "$(printf -- '-0.5 0.25\n-0.25 0.375')" ] || fail "negative x: $(cat out.txt)"
    expect_status 2 "$zrutil" curve eval --type line --points "0,0 1,1" -x
    ;;
  calc)
    expect_status 0 "$zrutil" calc '1in + 25.4mm'
    [ "$(cat out.txt)" = "2 in" ] || fail "calc gave $(cat out.txt)"
    expect_status 0 "$zrutil" calc --unit mm '1in + 25.4mm'
    [ "$(cat out.txt)" = "50.8 mm" ] || fail "calc --unit mm gave $(cat out.txt)"
    expect_status 0 "$zrutil" calc --json '10:50'
    grep -q '"value": 20, "unit": "%"' out.txt || fail "percent: $(cat out.txt)"
    expect_status 1 "$zrutil" calc '2*(3'
    grep -q "cannot be evaluated: syntax error" err.txt || fail "calc syntax: $(cat err.txt)"
    expect_status 1 "$zrutil" calc '1/0'
    grep -q "division by zero" err.txt || fail "calc 1/0: $(cat err.txt)"
    # Every unit converts the value before it.
    expect_status 0 "$zrutil" calc "1' + 6\""
    [ "$(cat out.txt)" = "1.5 ft" ] || fail "calc 1' + 6\" gave $(cat out.txt)"
    expect_status 2 "$zrutil" calc --unit furlong '1in'
    # A negative number first, with or without a unit, is the expression.
    expect_status 0 "$zrutil" calc --unit mm -1in
    [ "$(cat out.txt)" = "-25.4 mm" ] || fail "calc -1in gave $(cat out.txt)"
    expect_status 0 "$zrutil" calc -2.5
    [ "$(cat out.txt)" = "-2.5" ] || fail "calc -2.5 gave $(cat out.txt)"
    # An infinite result is null in JSON.
    expect_status 0 "$zrutil" calc --json '1e308*10'
    is_json out.txt || fail "calc JSON: $(cat out.txt)"
    grep -q '"value": null' out.txt || fail "infinite value: $(cat out.txt)"
    ;;
  locale)
    # Under a German locale the calculator takes and gives a decimal comma, while JSON numbers,
    # curve points and the values of the other reports keep the "C" form.
    locale -a 2>/dev/null | grep -qix 'de_DE.utf8' ||
      { echo "SKIP: the locale de_DE.UTF-8 is not installed (scripts/setup.sh makes it)"; exit 77; }
    export LC_ALL=de_DE.UTF-8
    expect_status 0 "$zrutil" calc '1,5in + 2,54cm'
    [ "$(cat out.txt)" = "2,5 in" ] || fail "calc under de_DE gave $(cat out.txt)"
    expect_status 0 "$zrutil" calc --json --unit mm '0,5in'
    is_json out.txt && grep -q '"value": 12.7, "unit": "mm"' out.txt ||
      fail "calc JSON under de_DE: $(cat out.txt)"
    expect_status 0 "$zrutil" curve eval --type line --points "0,0 0.5,0.7 1,1" 0.75
    [ "$(cat out.txt)" = "0.75 0.85" ] || fail "curve under de_DE gave $(cat out.txt)"
    expect_status 0 "$zrutil" curve eval --type line --points "0,0 1,1" --json 0.25
    is_json out.txt && grep -q '"x": 0.25, "y": 0.25' out.txt ||
      fail "curve JSON under de_DE: $(cat out.txt)"
    expect_status 0 "$zrutil" demo --json
    is_json out.txt && grep -q '"ink-limit": 287.5' out.txt ||
      fail "demo JSON under de_DE: $(cat out.txt)"
    ;;
  dsc)
    {
      printf '%%!PS-Adobe-3.0 EPSF-3.0\n%%%%BoundingBox: 0 0 100 200\n'
      printf '%%%%Title: (Tool test)\n%%%%Creator: tool_test.sh\n%%%%Pages: 1\n'
      printf '%%%%DocumentCustomColors: (Gold)\n%%%%CMYKCustomColor: 0 0.2 0.8 0.1 (Gold)\n'
      printf '%%%%EndComments\n%%%%Page: 1 1\nnewpath 0 0 moveto 100 200 lineto stroke\nshowpage\n'
      printf '%%%%Trailer\n%%%%EOF\n'
    } > art.eps
    expect_status 0 "$zrutil" dsc --json art.eps
    grep -q '"eps": true, "pages": 1, "title": "Tool test", "creator": "tool_test.sh"' out.txt ||
      fail "dsc record: $(cat out.txt)"
    grep -q '"urx": 100, "ury": 200' out.txt || fail "bounding box: $(cat out.txt)"
    grep -q '"kind": "custom-color", "name": "Gold", "c": 0, "m": 0.2, "y": 0.8, "k": 0.1' out.txt ||
      fail "custom colour: $(cat out.txt)"
    # Texts that are not well-formed UTF-8 (an overlong form, a surrogate, a code point past
    # U+10FFFF) are taken as the ANSI code page; colour values JSON cannot hold are null.
    {
      printf '%%!PS-Adobe-3.0\n%%%%BoundingBox: 0 0 10 10\n%%%%Title: (\xc0\xaf)\n'
      printf '%%%%Creator: \xed\xa0\x80\n%%%%For: (\xf4\x90\x80\x80)\n'
      printf '%%%%DocumentCustomColors: (Odd)\n%%%%CMYKCustomColor: 0 inf nan 0 (Odd)\n'
      printf '%%%%EndComments\n%%%% padding the header past the scanner minimum of 128 bytes\n'
      printf '%%%%EOF\n'
    } > odd.ps
    expect_status 0 "$zrutil" dsc --json odd.ps
    is_json out.txt || fail "dsc JSON: $(cat out.txt)"
    grep -q $'"title": "\xc3\x80\xc2\xaf"' out.txt || fail "overlong title: $(cat out.txt)"
    grep -q '"c": 0, "m": null, "y": null, "k": 0' out.txt || fail "colour values: $(cat out.txt)"
    # A file name that is not UTF-8 is opened by its bytes.
    latin1=$(printf 'l\351.ps')
    cp art.eps "$latin1"
    expect_status 0 "$zrutil" dsc "$latin1"
    printf 'not postscript at all\n' > plain.txt
    expect_status 1 "$zrutil" dsc plain.txt
    [ "$(cat err.txt)" = "zrutil: plain.txt: not a PostScript file with DSC comments" ] ||
      fail "not PostScript: $(cat err.txt)"
    # A file that cannot be read is told from one that is not PostScript, with the reason.
    expect_status 1 "$zrutil" dsc missing.ps
    [ "$(cat err.txt)" = "zrutil: missing.ps: No such file or directory" ] ||
      fail "missing file: $(cat err.txt)"
    expect_status 1 "$zrutil" dsc .
    [ "$(cat err.txt)" = "zrutil: .: Is a directory" ] || fail "folder: $(cat err.txt)"
    ;;
  log)
    export ZRUTIL_APPDIR="$work/app"
    mkdir -p app
    expect_status 1 "$zrutil" log "no Temp folder yet"
    grep -q 'Temp: not a folder' err.txt || fail "missing Temp folder not reported: $(cat err.txt)"
    [ "$(wc -l < err.txt)" -eq 1 ] || fail "the failure told more than once: $(cat err.txt)"
    [ ! -e app/Temp ] || fail "the Temp folder was created"
    mkdir app/Temp
    expect_status 0 "$zrutil" log --level E --source print.sh "job 12" failed
    expect_status 0 "$zrutil" log second
    log=app/Temp/kxLog.log
    head -c 24 "$log" | grep -q '^Hardware information: ' || fail "no system information block"
    [ "$(grep -c 'Hardware information' "$log")" -eq 1 ] || fail "more than one block"
    grep -qaE '^[0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3} \| E \| 0 \| [0-9]+ \| [0-9]+ \| print\.sh \|job 12 failed'$'\r''$' "$log" ||
      fail "line: $(tail -2 "$log" | od -c | head)"
    grep -qaE '\| I \| 0 \| [0-9]+ \| [0-9]+ \| zrutil \|second'$'\r''$' "$log" || fail "default level/source"
    # A message (or a source) with a line end stays one line: its control characters are escaped.
    lines=$(wc -l < "$log")
    expect_status 0 "$zrutil" log --source "$(printf 'x.sh\nFAKE')" \
      "$(printf 'a\n00:00:00:000 | E | 1 | 1 | 1 | FAKE |forged\tline\033[0m')"
    [ "$(wc -l < "$log")" -eq $((lines + 1)) ] || fail "a forged line: $(tail -3 "$log")"
    tail -1 "$log" | grep -qaF ' | x.sh\nFAKE |a\n00:00:00:000 | E | 1 | 1 | 1 | FAKE |forged\tline\x1b[0m'$'\r' ||
      fail "escapes: $(tail -1 "$log")"
    grep -qx 'Time  *| Level | Line | Thread ID | Process ID | Source | Message'$'\r' "$log" ||
      fail "the header does not name the source column"
    # A mutex object that cannot be made (a folder stands in its place) drops the line; nothing
    # throws, and the command says the line was not written.
    mkdir -m 700 runtime && mkdir -p runtime/zrutil/KX_LOG.mutex
    XDG_RUNTIME_DIR=$work/runtime expect_status 1 "$zrutil" log "no lock file"
    ! grep -q 'no lock file' "$log" || fail "a line was written without the lock"
    grep -q 'the line was not written' err.txt || fail "no reason: $(cat err.txt)"
    # A line that cannot be written is a failure with its reason: the log is a folder, a link,
    # or the disk is full (a file size limit stands in for it).
    mv "$log" kept.log
    mkdir "$log"
    expect_status 1 "$zrutil" log "into a folder"
    grep -q 'kxLog.log: Is a directory' err.txt || fail "log folder: $(cat err.txt)"
    rmdir "$log" && ln -s "$work/kept.log" "$log"
    expect_status 1 "$zrutil" log "through a link"
    grep -q 'kxLog.log: a symbolic link' err.txt || fail "log link: $(cat err.txt)"
    rm "$log" && mv kept.log "$log"
    size=$(stat -c %s "$log")
    set +e
    (ulimit -f $(( (size + 1023) / 1024 )); trap '' XFSZ
     exec "$zrutil" log "$(head -c 3000 /dev/zero | tr '\0' x)") >out.txt 2>err.txt
    got=$?
    set -e
    [ "$got" -eq 1 ] || fail "a line past the file size limit: status $got, $(cat err.txt)"
    grep -q 'kxLog.log: File too large' err.txt || fail "full disk: $(cat err.txt)"
    [ "$(stat -c %s "$log")" -eq "$size" ] || fail "a part line was written"
    expect_status 2 "$zrutil" log --level W "bad level"
    expect_status 2 "$zrutil" log
    expect_status 0 "$zrutil" help log
    ;;
  colors)
    export ZRUTIL_APPDIR="$work/app"
    mkdir -p app/AppData
    expect_status 0 "$zrutil" colors
    grep -q '^  ink  index 7  name "Orange"  colour "0x007FFF"  source "built-in"$' out.txt ||
      fail "no built-in Orange: $(cat out.txt)"
    ! grep -q 'Colors.ini' out.txt || fail "Colors.ini entries without a file"
    printf 'Violet c 800080 1 2\nCyan 0 123456 0 0\n\nAfter d 1 0 0\n' > app/AppData/Colors.ini
    expect_status 0 "$zrutil" colors --json
    is_json out.txt || fail "colors --json is not JSON"
    grep -q '"index": 12, "name": "Violet", "colour": "0x800080", "source": "Colors.ini", "extra1": 1, "extra2": 2' out.txt ||
      fail "no Violet from Colors.ini: $(cat out.txt)"
    ! grep -q '"After"' out.txt || fail "a line after the empty line was read"
    expect_status 2 "$zrutil" colors extra
    ;;
  language)
    export ZRUTIL_APPDIR="$work/app"
    mkdir -p "app/Program(x64)"
    expect_status 0 env -u LD_LIBRARY_PATH "$zrutil" language
    [ "$(cat out.txt)" = 'language  id 1033  code "en"  cl "eng"  folder "English"  base "English"  double-byte false  current "English"' ] ||
      fail "without resource libraries: $(cat out.txt)"
    # German on the library search path; Traditional Chinese as the library's own (any Chinese
    # names "Chi_Simp").
    cp "$ZRUTIL_TEST_RESOURCES/zh-tw/libAppLoc.so" "app/Program(x64)/libZRUtilLoc.so"
    expect_status 0 env LD_LIBRARY_PATH="$ZRUTIL_TEST_RESOURCES/de" "$zrutil" language --json
    is_json out.txt || fail "language --json is not JSON"
    grep -q '"id": 1031, "code": "de", "cl": "ger", "folder": "German", "base": "German", "double-byte": false, "current": "Chi_Simp"' out.txt ||
      fail "with resource libraries: $(cat out.txt)"
    expect_status 0 env LD_LIBRARY_PATH="$ZRUTIL_TEST_RESOURCES/zh-tw" "$zrutil" language
    grep -q 'id 1028  code "zh-TW"  cl "chi_tr"  folder "Chi_Trad"  base "Chi_Trad"  double-byte true' out.txt ||
      fail "Traditional Chinese: $(cat out.txt)"
    expect_status 2 "$zrutil" language extra
    ;;
  unzip)
    python3 - <<'PY'
import zipfile
with zipfile.ZipFile('good.zip', 'w') as z:
    z.writestr('docs/a/b.txt', 'nested')
    z.writestr('win\\x.txt', 'from Windows')
with zipfile.ZipFile('bad.zip', 'w') as z:
    z.writestr('../evil', 'evil')
    z.writestr('ok.txt', 'ok')
PY
    expect_status 0 "$zrutil" unzip good.zip out
    [ "$(cat out/docs/a/b.txt)" = nested ] && [ "$(cat out/win/x.txt)" = "from Windows" ] ||
      fail "unzip: $(find out)"
    grep -q '^unpacked good.zip into out$' out.txt || fail "unzip said: $(cat out.txt)"
    expect_status 1 "$zrutil" unzip bad.zip out
    [ ! -e evil ] && [ "$(cat out/ok.txt)" = ok ] || fail "unzip of bad.zip: $(ls -A; find out)"
    ! grep -q 'Failed to unzip the downloaded file.' err.txt || fail "a message box: $(cat err.txt)"
    grep -q '^zrutil: unzip: \.\./evil: its name leads out of the folder' err.txt ||
      fail "refused entry not named: $(cat err.txt)"
    grep -q '^zrutil: bad.zip: not unpacked completely into out$' err.txt || fail "$(cat err.txt)"
    # --json: one document with the outcome and each problem.
    expect_status 1 "$zrutil" unzip --json bad.zip out2
    is_json out.txt && grep -q '"zip": "bad.zip", "folder": "out2", "complete": false' out.txt &&
      grep -q '"kind": "problem", "text": "\.\./evil: its name leads out of the folder' out.txt ||
      fail "unzip --json: $(cat out.txt)"
    expect_status 0 "$zrutil" unzip --json good.zip out3
    is_json out.txt && grep -q '"complete": true, "children": \[\]' out.txt ||
      fail "unzip --json: $(cat out.txt)"
    printf 'no zip' > text.zip
    expect_status 1 "$zrutil" unzip text.zip never
    grep -q 'not a zip archive' err.txt || fail "$(cat err.txt)"
    [ ! -e never ] || fail "a folder was made for an archive that cannot be opened"
    expect_status 2 "$zrutil" unzip good.zip
    ;;
  uuid)
    form='^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$'
    expect_status 0 "$zrutil" uuid
    [ "$(wc -l < out.txt)" -eq 1 ] && grep -Eq "$form" out.txt || fail "uuid: $(cat out.txt)"
    expect_status 0 "$zrutil" uuid -n 50
    [ "$(grep -Ec "$form" out.txt)" -eq 50 ] || fail "uuid -n 50: $(cat out.txt)"
    [ "$(sort -u out.txt | wc -l)" -eq 50 ] || fail "uuid -n 50 repeated an identifier"
    for bad in 0 -1 x 5x 1000001; do
      expect_status 2 "$zrutil" uuid -n "$bad"
    done
    expect_status 2 "$zrutil" uuid extra
    ;;
  sysinfo)
    expect_status 0 "$zrutil" sysinfo
    [ "$(head -1 out.txt)" = "Hardware information: " ] || fail "first line: $(head -1 out.txt)"
    grep -qE '^OS Version is [0-9]+\.[0-9]+ \([0-9]+\)$' out.txt || fail "no OS version"
    grep -q '^  Number of processors: [1-9]' out.txt || fail "no processor count"
    [ "$(tail -1 out.txt)" = "Time            | Level | Line | Thread ID | Process ID | Source | Message" ] ||
      fail "last line: $(tail -1 out.txt)"
    ! grep -q $'\r' out.txt || fail "carriage returns in the output"
    # The same facts as one JSON document, with the drives as children.
    expect_status 0 "$zrutil" sysinfo --json
    python3 - out.txt <<'PY' || fail "sysinfo --json: $(cat out.txt)"
import json, sys
doc = json.load(open(sys.argv[1]))
assert doc["kind"] == "sysinfo" and doc["processors"] >= 1 and doc["page-size"] > 0, doc
assert doc["maximum-application-address"].startswith("0x"), doc
assert isinstance(doc["children"], list), doc
for drive in doc["children"]:
    assert drive["kind"] == "drive" and drive["name"].startswith("/"), drive
    assert 0 <= drive["space-avail"] <= drive["space-total"], drive
PY
    expect_status 2 "$zrutil" sysinfo extra
    ;;
  devices)
    # Fake devices in a umockdev test bed: a printer under its USB device, a vendor's device that
    # a udev rule tagged, and a serial port that nobody tagged.
    command -v umockdev-run >/dev/null || { echo "umockdev-run is not installed"; exit 77; }
    cat > devices.umockdev <<'DEVICES'
P: /devices/pci0000:00/usb1/1-1
E: DEVTYPE=usb_device
E: SUBSYSTEM=usb
A: idVendor=1209
A: idProduct=0001
A: manufacturer=Acme Print
A: product=Wide 64
A: serial=X5NX000123

P: /devices/pci0000:00/usb1/1-1/1-1:1.0/usbmisc/lp0
N: usb/lp0
E: DEVNAME=/dev/usb/lp0
E: MAJOR=180
E: MINOR=0
E: SUBSYSTEM=usbmisc

P: /devices/pci0000:00/usb1/1-2/1-2:1.0/tty/ttyACM0
N: ttyACM0
E: DEVNAME=/dev/ttyACM0
E: MAJOR=166
E: MINOR=0
E: SUBSYSTEM=tty
E: ZRUTIL_DEVICE=1

P: /devices/pci0000:00/usb1/1-3/1-3:1.0/tty/ttyACM1
N: ttyACM1
E: DEVNAME=/dev/ttyACM1
E: MAJOR=166
E: MINOR=1
E: SUBSYSTEM=tty
DEVICES
    expect_status 0 umockdev-run -d devices.umockdev -- "$zrutil" devices
    [ "$(sed -n 2p out.txt)" = '  device  path "/dev/ttyACM0"  type "tagged"  maker ""  model ""  serial ""  usb-id ""' ] ||
      fail "tagged device: $(cat out.txt)"
    [ "$(sed -n 3p out.txt)" = '  device  path "/dev/usb/lp0"  type "printer"  maker "Acme Print"  model "Wide 64"  serial "X5NX000123"  usb-id "1209:0001"' ] ||
      fail "printer: $(cat out.txt)"
    [ "$(wc -l < out.txt)" -eq 3 ] || fail "an untagged device is listed: $(cat out.txt)"
    expect_status 0 umockdev-run -d devices.umockdev -- "$zrutil" devices --json
    is_json out.txt || fail "not JSON: $(cat out.txt)"
    grep -q '"path": "/dev/usb/lp0", "type": "printer", "maker": "Acme Print"' out.txt ||
      fail "JSON: $(cat out.txt)"
    # No device: the list is empty.
    printf 'P: /devices/pci0000:00/usb1\nE: SUBSYSTEM=usb\n' > none.umockdev
    expect_status 0 umockdev-run -d none.umockdev -- "$zrutil" devices --json
    [ "$(cat out.txt)" = '{"kind": "devices", "children": []}' ] || fail "no device: $(cat out.txt)"
    expect_status 2 "$zrutil" devices extra
    expect_status 0 "$zrutil" help devices
    ;;
  send-receive)
    # A sink on a free port stores two files sent over two connections, in arrival order
    # after a file already there, and greets each sender; the senders print the greeting.
    mkdir in && : > in/000007.prn
    head -c 3000000 /dev/urandom > big.bin
    printf 'small job\n' > small.txt
    start_sink "$zrutil" receive --port 0 --out in --count 2 --reply READY
    grep -q '^listening on 0\.0\.0\.0:' sink.txt || fail "not on every address: $(cat sink.txt)"
    expect_status 0 "$zrutil" send --timeout 5 --read 5 "tcp://127.0.0.1:$port" big.bin small.txt
    [ "$(grep -o READY out.txt | wc -l)" -eq 2 ] || fail "answers: $(cat out.txt)"
    grep -q "^big.bin: 3000000 bytes sent to tcp://127.0.0.1:$port" out.txt || fail "$(cat out.txt)"
    wait "$sink" || fail "the sink failed: $(cat sink.txt)"
    cmp big.bin in/000008.prn && cmp small.txt in/000009.prn || fail "stored bytes differ"
    grep -q '^in/000009.prn: 10 bytes from 127.0.0.1:' sink.txt || fail "$(cat sink.txt)"
    # "-" sends standard input; twice is refused.
    mkdir piped
    start_sink "$zrutil" receive --port 0 --bind 127.0.0.1 --out piped --count 1
    expect_status 0 bash -c 'exec "$1" send --timeout 5 "tcp://127.0.0.1:$2" - < small.txt' \
      send "$zrutil" "$port"
    grep -q "^-: 10 bytes sent to tcp://127.0.0.1:$port" out.txt || fail "stdin: $(cat out.txt err.txt)"
    await_sink_end 0
    cmp small.txt piped/000001.prn || fail "standard input was not sent"
    expect_status 2 "$zrutil" send "tcp://127.0.0.1:$port" - -
    # Connections are served at once: a first sender that connects and then sends nothing
    # holds off no second one, whose job is stored and told while the first stays open; the
    # first keeps its number (the order of arrival) and all it sends later.
    mkdir at-once
    start_sink "$zrutil" receive --port 0 --bind 127.0.0.1 --out at-once --count 2
    exec 3<>"/dev/tcp/127.0.0.1/$port"
    printf 'first, ' >&3
    expect_status 0 "$zrutil" send --timeout 5 "tcp://127.0.0.1:$port" small.txt
    await_sink_line '^at-once/000002.prn: 10 bytes from 127.0.0.1:[0-9]*$'
    cmp small.txt at-once/000002.prn || fail "the second job differs"
    ! grep -q 000001 sink.txt || fail "the silent connection ended early: $(cat sink.txt)"
    printf 'then done' >&3
    exec 3>&-
    await_sink_end 0
    [ "$(cat at-once/000001.prn)" = "first, then done" ] || fail "first: $(cat at-once/000001.prn)"
    grep -q '^at-once/000001.prn: 16 bytes from 127.0.0.1:[0-9]*$' sink.txt ||
      fail "$(cat sink.txt)"
    # --idle 1 ends a connection that sent nothing for a second, keeping what came before.
    mkdir idle
    start_sink "$zrutil" receive --port 0 --bind 127.0.0.1 --out idle --count 1 --idle 1
    exec 3<>"/dev/tcp/127.0.0.1/$port"
    printf 'partial' >&3
    start=$(date +%s%N)
    await_sink_end 0
    took=$(( ($(date +%s%N) - start) / 1000000 ))
    exec 3>&-
    [ "$(cat idle/000001.prn.interrupted)" = partial ] || fail "idle: $(ls -A idle)"
    grep -q '^idle/000001.prn.interrupted: 7 bytes from 127.0.0.1:[0-9]*, interrupted: nothing sent for 1 s$' sink.txt ||
      fail "$(cat sink.txt)"
    [ "$took" -ge 900 ] && [ "$took" -lt 4000 ] || fail "the idle connection ended after $took ms"
    # A file that cannot be written (a file-size limit of 1 KiB) fails the sink; the other
    # connection still open ends with it, keeping what it sent, and each tells its line.
    mkdir full
    head -c 5000 /dev/zero > long.bin
    start_sink bash -c 'ulimit -f 1; exec "$@"' limit \
      "$zrutil" receive --port 0 --bind 127.0.0.1 --out full
    exec 3<>"/dev/tcp/127.0.0.1/$port"
    printf 'open' >&3
    await_stored full/.000001.prn.part open
    "$zrutil" send --timeout 5 "tcp://127.0.0.1:$port" long.bin > /dev/null 2>&1 || true
    await_sink_end 1
    exec 3>&-
    grep -qx 'zrutil: full/000002.prn.interrupted: File too large' sink.txt &&
      grep -q '^full/000002.prn.interrupted: 1024 bytes from [0-9.:]*, interrupted: File too large$' sink.txt &&
      grep -q '^full/000001.prn.interrupted: 4 bytes from [0-9.:]*, interrupted: the sink stopped$' sink.txt ||
      fail "$(cat sink.txt)"
    [ "$(stat -c %s full/000002.prn.interrupted)" -eq 1024 ] &&
      [ "$(cat full/000001.prn.interrupted)" = open ] || fail "kept: $(ls -l full)"
    # SIGTERM stops a sink that waits for connections, with status 0, and one that has a
    # connection open, which ends, keeping what it sent.
    start_sink "$zrutil" receive --port 0 --bind 127.0.0.1 --out in
    kill -TERM "$sink"
    await_sink_end 0
    mkdir stop
    start_sink "$zrutil" receive --port 0 --bind 127.0.0.1 --out stop
    exec 3<>"/dev/tcp/127.0.0.1/$port"
    printf 'held' >&3
    await_stored stop/.000001.prn.part held
    kill -TERM "$sink"
    await_sink_end 0
    exec 3>&-
    grep -q '^stop/000001.prn.interrupted: 4 bytes from 127.0.0.1:[0-9]*, interrupted: the sink stopped$' sink.txt ||
      fail "$(cat sink.txt)"
    ;;
  send-errors)
    printf 'job' > job.prn
    # A port that is bound but not listening refuses.
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
    expect_status 1 "$zrutil" send "tcp://127.0.0.1:1" job.prn
    [ "$(cat err.txt)" = "zrutil: tcp://127.0.0.1:1: connection refused (10061)" ] ||
      fail "refused: $(cat err.txt)"
    expect_status 1 "$zrutil" send "tcp://no-such-printer.invalid:9100" job.prn
    grep -q 'unknown host no-such-printer.invalid (10022)' err.txt || fail "$(cat err.txt)"
    expect_status 1 "$zrutil" send "tcp://[::1]:$port" missing.prn
    grep -q 'missing.prn: No such file or directory' err.txt || fail "$(cat err.txt)"
    # A device that takes the connection and then reads nothing: the job fails within about its
    # time-outs, the connection reset rather than left to linger for data it will never take.
    head -c 20000000 /dev/zero > stuck.prn
    python3 -c 'import socket,time
s=socket.socket(); s.setsockopt(socket.SOL_SOCKET,socket.SO_RCVBUF,4096)
s.bind(("127.0.0.1",0)); s.listen(1); print(s.getsockname()[1],flush=True)
c,_=s.accept(); time.sleep(600)' > stall.txt &
    stall=$!
    for _ in $(seq 100); do [ -s stall.txt ] && break; sleep 0.1; done
    start=$(date +%s)
    expect_status 1 "$zrutil" send --timeout 1 "tcp://127.0.0.1:$(cat stall.txt)" stuck.prn
    took=$(( $(date +%s) - start ))
    kill "$stall"
    grep -q 'stuck.prn: sent [0-9]* bytes, then' err.txt || fail "stalled: $(cat err.txt)"
    [ "$took" -lt 60 ] || fail "a failed job to a stalled device took $took s to end"
    expect_status 2 "$zrutil" send "lpd:PRINTER" job.prn
    grep -q "unknown scheme 'lpd'" err.txt || fail "$(cat err.txt)"
    # usb: targets go to the USB sender: a file is not a device, and --read is for tcp only.
    expect_status 1 "$zrutil" send "usb:$PWD/job.prn" job.prn
    grep -q 'job.prn: not a device' err.txt || fail "usb: $(cat err.txt)"
    expect_status 2 "$zrutil" send --read 4 "usb:$PWD/job.prn" job.prn
    for bad in "tcp://host" "tcp://:9100" "tcp://host:0" "tcp://host:65536" "tcp://[::1:9100" \
               "tcp://::1:9100" "9100" "tcp://host:91x"; do
      expect_status 2 "$zrutil" send "$bad" job.prn
    done
    expect_status 2 "$zrutil" send --timeout 0 "tcp://127.0.0.1:9100" job.prn
    expect_status 2 "$zrutil" send --read 0 "tcp://127.0.0.1:9100" job.prn
    expect_status 2 "$zrutil" send "tcp://127.0.0.1:9100"
    expect_status 1 "$zrutil" receive --port 0 --out missing-folder
    expect_status 2 "$zrutil" receive --out .
    expect_status 2 "$zrutil" receive --port 70000 --out .
    for bad in "--count 0" "--idle 0" "--idle -1" "--idle 1.5" "--idle 2000001" "--idle x"; do
      read -ra option <<< "$bad"
      expect_status 2 "$zrutil" receive --port 0 --out . "${option[@]}"
    done
    ;;
  output-lost)
    # Output that cannot be written (a full disk) fails the command, whatever it printed.
    export ZRUTIL_APPDIR="$work/app"
    mkdir -p app/AppData "app/Program(x64)"
    while read -r -a command; do
      set +e; "$zrutil" "${command[@]}" >/dev/full 2>err.txt; got=$?; set -e
      [ "$got" -eq 1 ] || fail "${command[*]} > /dev/full gave status $got"
      # The reason when the last write failed; "write error" alone when an earlier one did (as
      # coreutils reports it: stdio keeps no reason for that one).
      grep -Eqx 'zrutil: standard output: (No space left on device|write error)' err.txt ||
        fail "${command[*]} > /dev/full: $(cat err.txt)"
    done <<'COMMANDS'
uuid -n 111
uuid
--version
--help
help uuid
calc 1+2
colors
language
COMMANDS
    ;;
  output-files)
    # An output replaces the file a link names (the link stays), keeps hard links, mode and
    # owner; a link into /proc (as /dev/stdout is) and a pipe are written in place; "-" is
    # standard output and standard input.
    printf 'A\x80\x8a' > mac.txt
    printf 'old' > real.txt && chmod 640 real.txt && ln -s real.txt link.txt && ln real.txt hard.txt
    expect_status 0 "$zrutil" charmap mac2win --codepage 1252 mac.txt link.txt
    [ -L link.txt ] || fail "the link became a file"
    [ "$(od -An -tx1 real.txt | tr -d ' \n')" = 41c4e4 ] && cmp -s real.txt hard.txt ||
      fail "the linked file: $(od -An -tx1 real.txt), the hard link: $(od -An -tx1 hard.txt)"
    [ "$(stat -c %a real.txt)" = 640 ] || fail "mode became $(stat -c %a real.txt)"
    if [ "$(id -u)" -eq 0 ]; then
      chown 65534:65534 real.txt
      expect_status 0 "$zrutil" charmap win2mac --codepage 1252 link.txt real.txt
      [ "$(stat -c %u:%g real.txt)" = 65534:65534 ] || fail "owner became $(stat -c %u:%g real.txt)"
    fi
    ln -s /proc/self/fd/1 my-stdout
    printf 'correct horse\n' > key.txt
    set +e; "$zrutil" blowfish encrypt --mode cbc --key-file key.txt --pad mac.txt my-stdout > via-link.bin; got=$?; set -e
    [ "$got" -eq 0 ] && [ -L my-stdout ] || fail "status $got; my-stdout: $(ls -l my-stdout)"
    expect_status 0 "$zrutil" blowfish encrypt --mode cbc --key-file key.txt --pad mac.txt -
    cmp out.txt via-link.bin && [ "$(stat -c %s out.txt)" -eq 8 ] || fail "blowfish to -"
    mv out.txt enc.bin
    expect_status 0 "$zrutil" blowfish decrypt --mode cbc --key-file key.txt --pad - back.txt < enc.bin
    cmp back.txt mac.txt || fail "blowfish from -"
    mkfifo pipe
    cat pipe > from-pipe.txt &
    expect_status 0 "$zrutil" charmap mac2win --codepage 1252 - pipe < mac.txt
    wait $!
    [ -p pipe ] && [ "$(od -An -tx1 from-pipe.txt | tr -d ' \n')" = 41c4e4 ] ||
      fail "pipe: $(ls -l pipe from-pipe.txt)"
    printf 'a,b\n' > t.csv
    expect_status 0 "$zrutil" xls t.csv t.xls
    expect_status 0 "$zrutil" xls - - < t.csv
    cmp out.txt t.xls || fail "xls through standard input and output"
    export ZRUTIL_USER_REGISTRY="$work/registry.sqlite"
    app=(--app Acme --profile Designer)
    expect_status 0 "$zrutil" prefs import Raw - "${app[@]}" < t.xls
    expect_status 0 "$zrutil" prefs export Raw - "${app[@]}"
    cmp out.txt t.xls || fail "prefs through standard input and output"
    expect_status 0 "$zrutil" md5 - < t.xls
    [ "$(cat out.txt)" = "$(md5sum - < t.xls)" ] || fail "md5 -: $(cat out.txt)"
    python3 -c 'import zipfile; zipfile.ZipFile("a.zip","w").writestr("x.txt","zipped")'
    expect_status 0 "$zrutil" unzip - unpacked < a.zip
    [ "$(cat unpacked/x.txt)" = zipped ] || fail "unzip -"
    [ -z "$(ls -A | grep zrcopy)" ] || fail "left $(ls -A | grep zrcopy)"
    ;;
  large-files)
    # md5 and blowfish work in constant memory: a file larger than the address space they may
    # use goes through; a stop while the output is written leaves no temporary file and the
    # old output as it was.
    truncate -s 300M big.bin
    expect_status 0 bash -c 'ulimit -v 150000; exec "$@"' limit "$zrutil" md5 big.bin
    [ "$(cat out.txt)" = "$(md5sum big.bin)" ] || fail "md5: $(cat out.txt) $(cat err.txt)"
    printf 'k3y' > key.txt
    expect_status 0 bash -c 'ulimit -v 150000; exec "$@"' limit \
      "$zrutil" blowfish encrypt --mode cbc --key-file key.txt --pad big.bin enc.bin
    [ "$(stat -c %s enc.bin)" -eq $((300 * 1048576 + 8)) ] || fail "size $(stat -c %s enc.bin)"
    printf 'old output' > stopped.bin
    "$zrutil" blowfish encrypt --mode cbc --key-file key.txt --pad big.bin stopped.bin 2>err.txt &
    pid=$!
    for _ in $(seq 50); do ls -A | grep -q zrcopy && break; sleep 0.05; done
    kill -TERM "$pid"
    set +e; wait "$pid"; got=$?; set -e
    [ "$got" -eq 143 ] || fail "a stopped blowfish ended with $got: $(cat err.txt)"
    [ "$(cat stopped.bin)" = "old output" ] || fail "a stop destroyed the output"
    [ -z "$(ls -A | grep zrcopy)" ] || fail "a stop left $(ls -A | grep zrcopy)"
    # A stop while unzip writes an entry leaves no temporary file of it in the folder.
    python3 - <<'PY'
import zipfile
with zipfile.ZipFile('big.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    with z.open('sub/big.bin', 'w', force_zip64=True) as f:
        for _ in range(400):
            f.write(bytes(1 << 20))
PY
    stopped=0
    for _ in 1 2 3; do  # a run that ends before the stop reaches it is tried again
      rm -rf unzipped
      "$zrutil" unzip big.zip unzipped 2>err.txt &
      pid=$!
      for _ in $(seq 200); do
        find unzipped -name '.zrunzip*.tmp' 2>/dev/null | grep -q . && break
        sleep 0.01
      done
      kill -TERM "$pid" 2>/dev/null || true
      set +e; wait "$pid"; got=$?; set -e
      [ "$got" -eq 0 ] && continue
      [ "$got" -eq 143 ] || fail "a stopped unzip ended with $got: $(cat err.txt)"
      stopped=1
      break
    done
    [ "$stopped" -eq 1 ] || fail "unzip always ended before the stop"
    [ -z "$(find unzipped -name '.zrunzip*')" ] || fail "a stop left $(find unzipped -name '.zrunzip*')"
    [ ! -e unzipped/sub/big.bin ] || fail "a stopped entry was given its name"
    ;;
  prefs-store)
    # Reading a store that does not exist makes nothing; after a write the database file alone
    # holds it (a copy of it is a backup); an empty ZRUTIL_USER_REGISTRY is the default path.
    export XDG_CONFIG_HOME="$work/config" ZRUTIL_USER_REGISTRY=
    app=(--app Acme --profile Designer)
    expect_status 1 "$zrutil" prefs list "${app[@]}"
    expect_status 1 "$zrutil" prefs show Raw "${app[@]}"
    [ ! -e config ] || fail "a read made $(find config)"
    printf 'item bytes' > item.bin
    expect_status 0 "$zrutil" prefs import Raw item.bin "${app[@]}"
    db=config/zrutil/registry.sqlite
    [ -f "$db" ] || fail "no database at the default path: $(find config)"
    [ ! -s "$db-wal" ] || fail "the write lives in the log: $(ls -l config/zrutil)"
    cp "$db" backup.sqlite
    ZRUTIL_USER_REGISTRY="$work/backup.sqlite" expect_status 0 "$zrutil" prefs export Raw back.bin "${app[@]}"
    cmp item.bin back.bin || fail "the copied database lacks the item"
    ;;
  receive-folder)
    # A job is NNNNNN.prn only once its sender ended it: while bytes arrive it has a hidden
    # temporary name, and a reset leaves NNNNNN.prn.interrupted, told as such. Numbers go on
    # after 999999 from 1, skipping names that are taken. --json prints JSON lines.
    mkdir in && : > in/999999.prn && : > in/000001.prn
    start_sink "$zrutil" receive --port 0 --bind 127.0.0.1 --out in --count 2 --json
    exec 3<>"/dev/tcp/127.0.0.1/$port"
    printf 'half a job' >&3
    await_stored in/.000002.prn.part 'half a job'
    [ "$(ls in)" = "$(printf '000001.prn\n999999.prn')" ] || fail "while arriving: $(ls -A in)"
    printf ', then the rest' >&3
    exec 3>&-
    await_stored in/000002.prn 'half a job, then the rest'
    python3 -c 'import socket,struct
s=socket.create_connection(("127.0.0.1",'"$port"')); s.sendall(b"cut")
import time; time.sleep(0.3)
s.setsockopt(socket.SOL_SOCKET,socket.SO_LINGER,struct.pack("ii",1,0)); s.close()'
    await_sink_end 0
    [ "$(cat in/000003.prn.interrupted)" = cut ] || fail "reset: $(ls -A in)"
    [ -z "$(ls -A in | grep part)" ] || fail "left $(ls -A in)"
    while read -r line; do
      printf '%s' "$line" > line.json
      is_json line.json || fail "not a JSON line: $line"
    done < sink.txt
    grep -q '"file": "in/000003.prn.interrupted", "bytes": 3, .*"complete": false, "reason": "connection reset' sink.txt ||
      fail "$(cat sink.txt)"
    # send checks every file before the first connection.
    mkdir none
    start_sink "$zrutil" receive --port 0 --bind 127.0.0.1 --out none --idle 1
    printf 'a' > a.prn
    expect_status 1 "$zrutil" send --timeout 5 "tcp://127.0.0.1:$port" a.prn missing.prn a.prn
    grep -qx 'zrutil: missing.prn: No such file or directory' err.txt || fail "$(cat err.txt)"
    kill -TERM "$sink"
    await_sink_end 0
    [ -z "$(ls -A none)" ] || fail "sent before the check: $(ls -A none)"
    ;;
  no-silent-defaults)
    # Options the usage shows as required are required; what a sheet cannot hold is refused
    # unless --truncate, and named either way; charmap names the characters it replaced; a
    # silent peer's failure says what was sent.
    printf 'k' > key.txt && printf '12345678' > in.bin
    expect_status 2 "$zrutil" blowfish encrypt --key-file key.txt in.bin out.bin
    grep -q '^zrutil blowfish: --mode' err.txt || fail "$(cat err.txt)"
    expect_status 2 "$zrutil" charmap mac2win in.bin out.bin
    expect_status 2 "$zrutil" curve eval --points "0,0 1,1" 0.5
    [ ! -e out.bin ] || fail "a refused command wrote output"
    { seq -s, 1 300; printf 'a,%s\n' "$(head -c 300 /dev/zero | tr '\0' x)"; } > wide.csv
    expect_status 1 "$zrutil" xls wide.csv wide.xls
    grep -q 'wide.csv: 1 line past the sheet.s 256 columns (line 1 has 300 fields)' err.txt &&
      grep -q 'wide.csv: 1 field past a label.s 255 bytes (line 2, field 2 has 300 bytes)' err.txt ||
      fail "$(cat err.txt)"
    [ ! -e wide.xls ] || fail "a refused sheet was written"
    expect_status 0 "$zrutil" xls --truncate wide.csv wide.xls
    grep -q ': cut$' err.txt || fail "$(cat err.txt)"
    printf 'a,b\n"x,y",\n' > comma.csv
    printf '\xef\xbb\xbfa;b\n"x,y";\n' > semi.csv
    expect_status 0 "$zrutil" xls comma.csv comma.xls
    expect_status 0 "$zrutil" xls --delimiter ';' semi.csv semi.xls
    cmp comma.xls semi.xls || fail "--delimiter and the byte order mark"
    printf 'A\xad\xad' > mac.txt
    expect_status 0 "$zrutil" charmap mac2win --codepage 1252 mac.txt win.txt
    grep -q 'mac.txt: .*replaced.*: 0xAD (2)$' err.txt || fail "replaced: $(cat err.txt)"
    printf 'job' > job.prn
    python3 -c 'import socket,time
s=socket.socket(); s.bind(("127.0.0.1",0)); s.listen(1); print(s.getsockname()[1],flush=True)
c,_=s.accept(); c.recv(100); time.sleep(30)' > silent.txt &
    for _ in $(seq 100); do [ -s silent.txt ] && break; sleep 0.1; done
    expect_status 1 "$zrutil" send --timeout 1 --read 4 "tcp://127.0.0.1:$(cat silent.txt)" job.prn
    grep -q '^job.prn: 3 bytes sent to' out.txt &&
      grep -q 'no answer after job.prn (3 bytes) was sent' err.txt || fail "$(cat out.txt err.txt)"
    ;;
  script-output)
    # One JSON document a run, lists present when empty, md5 lines and checks as md5sum's,
    # curve points in order, messages that name the command.
    printf '%%!PS-Adobe-3.0\n%%%%BoundingBox: 0 0 1 1\n%%%%EndComments\n%%%% padding the header past the scanner minimum of 128 bytes, padding padding padding\n%%%%EOF\n' > a.ps
    cp a.ps b.ps
    expect_status 0 "$zrutil" dsc --json a.ps b.ps
    is_json out.txt && [ "$(grep -o '"kind": "dsc"' out.txt | wc -l)" -eq 2 ] || fail "dsc: $(cat out.txt)"
    grep -q '"children": \[\]' out.txt || fail "no empty list: $(cat out.txt)"
    # One key style, lower-case words joined by '-', and booleans as true or false.
    for command in "uuid -n 2 --json" "md5 --json a.ps b.ps" "demo --json" "dsc --json a.ps" \
      "sysinfo --json" "colors --json" "calc --json 1in"; do
      read -ra words <<< "$command"
      expect_status 0 "$zrutil" "${words[@]}"
      python3 - out.txt <<'PY' || fail "$command: $(cat out.txt)"
import json, re, sys
def walk(node):
    if isinstance(node, dict):
        for key, value in node.items():
            assert re.fullmatch(r"[a-z0-9]+(-[a-z0-9]+)*", key), key
            walk(value)
    elif isinstance(node, list):
        for value in node:
            walk(value)
walk(json.load(open(sys.argv[1])))
PY
    done
    printf 'x' > $'new\nline' && printf 'y' > 'back\slash'
    expect_status 0 "$zrutil" md5 $'new\nline' 'back\slash' a.ps
    md5sum $'new\nline' 'back\slash' a.ps > sums.txt
    cmp out.txt sums.txt || fail "md5 names: $(cat out.txt)"
    expect_status 0 "$zrutil" md5 -c sums.txt
    [ "$(sed -n 3p out.txt)" = "a.ps: OK" ] || fail "check: $(cat out.txt)"
    printf 'changed' > a.ps
    expect_status 1 "$zrutil" md5 --check sums.txt
    grep -qx 'a.ps: FAILED' out.txt && grep -q '1 computed checksum did NOT match' err.txt ||
      fail "check: $(cat out.txt err.txt)"
    expect_status 2 "$zrutil" curve eval --type line --points "0,0 0.7,1 0.5,0.5" 0.5
    grep -q "not right of the point before it" err.txt || fail "$(cat err.txt)"
    expect_status 2 "$zrutil" colors extra
    grep -q '^zrutil colors: ' err.txt || fail "$(cat err.txt)"
    expect_status 2 "$zrutil" help nosuch
    grep -qx "zrutil: no command 'nosuch' (zrutil --help lists the commands)" err.txt || fail "$(cat err.txt)"
    expect_status 2 "$zrutil" --json md5 a.ps
    grep -q 'options go after it' err.txt || fail "$(cat err.txt)"
    ;;
  *)
    fail "unknown case $case_name"
    ;;
esac
