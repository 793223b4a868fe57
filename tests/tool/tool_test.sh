#!/usr/bin/env bash
# End-to-end checks of the zrutil tool on files made here. Usage: tool_test.sh ZRUTIL SOURCE CASE
set -euo pipefail
zrutil=$1
source_dir=$2
case_name=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }
expect_status() {  # expected command...
  local want=$1; shift
  set +e; "$@" >out.txt 2>err.txt; local got=$?; set -e
  [ "$got" -eq "$want" ] || { cat out.txt err.txt >&2; fail "$* gave status $got, expected $want"; }
}

# An archive written by the library: a class table, then an owning object list of collections.
tail -c +2 "$source_dir/fuzz/corpus/fuzz_archive/mixed" > mixed.arc

case "$case_name" in
  help)
    expect_status 0 "$zrutil" --help
    grep -q '^  archive ' out.txt || fail "--help lists no archive command"
    for c in demo archive prefs dsc calc md5 blowfish charmap xls curve; do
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
    expect_status 1 "$zrutil" md5 missing.bin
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
    ;;
  charmap)
    printf 'A\x80\x8a' > mac.txt
    expect_status 0 "$zrutil" charmap mac2win --codepage 1252 mac.txt win.txt
    [ "$(od -An -tx1 win.txt | tr -d ' \n')" = "41c4e4" ] || fail "mac2win gave $(od -An -tx1 win.txt)"
    expect_status 0 "$zrutil" charmap win2mac --codepage 1252 win.txt back.txt
    cmp mac.txt back.txt || fail "round trip differs"
    expect_status 2 "$zrutil" charmap mac2win --codepage 437 mac.txt win.txt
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
    ;;
  curve)
    expect_status 0 "$zrutil" curve eval --type cubic --points "0,0 1,1" 0.25 2
    [ "$(cat out.txt)" = "$(printf '0.25 0.25\n2 0')" ] || fail "cubic values: $(cat out.txt)"
    expect_status 0 "$zrutil" curve eval --type line --points "0,0 0.5,0.7 1,1" 0.5 0.75
    [ "$(cat out.txt)" = "$(printf '0.5 0.7\n0.75 0.85')" ] || fail "line values: $(cat out.txt)"
    expect_status 0 "$zrutil" curve eval --type smooth --points "0,0 0.5,0.7,0.5 1,1" --json 0.5
    grep -q '"kind": "curve", "type": "smooth", "points": 3' out.txt || fail "curve JSON"
    expect_status 2 "$zrutil" curve eval --type cubic --points "0,0" 0.5
    ;;
  calc)
    expect_status 0 "$zrutil" calc '1in + 25.4mm'
    [ "$(cat out.txt)" = "2 in" ] || fail "calc gave $(cat out.txt)"
    expect_status 0 "$zrutil" calc --unit mm '1in + 25.4mm'
    [ "$(cat out.txt)" = "50.8 mm" ] || fail "calc --unit mm gave $(cat out.txt)"
    expect_status 0 "$zrutil" calc --json '10:50'
    grep -q '"value": 20, "unit": "%"' out.txt || fail "percent: $(cat out.txt)"
    expect_status 1 "$zrutil" calc '2*(3'
    expect_status 2 "$zrutil" calc --unit furlong '1in'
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
    printf 'not postscript at all\n' > plain.txt
    expect_status 1 "$zrutil" dsc plain.txt
    [ "$(wc -l < err.txt)" -eq 1 ] || fail "more than one error line"
    ;;
  log)
    export ZRUTIL_APPDIR="$work/app"
    mkdir -p app
    expect_status 1 "$zrutil" log "no Temp folder yet"
    grep -q 'Temp: not a folder' err.txt || fail "missing Temp folder not reported: $(cat err.txt)"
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
    expect_status 2 "$zrutil" log --level W "bad level"
    expect_status 2 "$zrutil" log
    expect_status 0 "$zrutil" help log
    ;;
  sysinfo)
    expect_status 0 "$zrutil" sysinfo
    [ "$(head -1 out.txt)" = "Hardware information: " ] || fail "first line: $(head -1 out.txt)"
    grep -qE '^OS Version is [0-9]+\.[0-9]+ \([0-9]+\)$' out.txt || fail "no OS version"
    grep -q '^  Number of processors: [1-9]' out.txt || fail "no processor count"
    [ "$(tail -1 out.txt)" = "Time            | Level | Line | Thread ID | Process ID | Message" ] ||
      fail "last line: $(tail -1 out.txt)"
    ! grep -q $'\r' out.txt || fail "carriage returns in the output"
    expect_status 2 "$zrutil" sysinfo extra
    ;;
  *)
    fail "unknown case $case_name"
    ;;
esac
