#!/usr/bin/env bash
# The manual page and bash completion the build wrote name every command of `zrutil --help`, and
# the completion offers each option of a command's help and the values it lists; the help and
# the manual fit a terminal of 80 columns. Usage: docs_test.sh ZRUTIL BUILD_DIR
set -euo pipefail
zrutil=$1
build=$2
page=$build/man/zrutil.1
completion=$build/completion/zrutil
export LC_ALL=C.UTF-8

fail() { echo "FAIL: $*" >&2; exit 1; }

# The files are what the tool writes now.
cmp -s "$page" <("$zrutil" help --man) || fail "$page differs from zrutil help --man"
cmp -s "$completion" <("$zrutil" help --completion) || fail "$completion differs"
gzip -dc "$page.gz" | cmp -s "$page" - || fail "$page.gz is not $page"

# The page renders without a complaint of groff.
warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
[ -z "$warnings" ] || fail "groff: $warnings"

# The page tells the environment, the files (with the Colors.ini format) and examples.
for section in ENVIRONMENT FILES EXAMPLES; do
  grep -qx "\.SH $section" "$page" || fail "the manual page has no $section section"
done
for word in ZRUTIL_USER_REGISTRY ZRUTIL_MACHINE_REGISTRY ZRUTIL_ACP ZRUTIL_APPDIR Colors.ini; do
  grep -q "$word" "$page" || fail "the manual page does not name $word"
done

# Every line of the help and of the manual as man shows it fits 80 columns.
too_wide() {  # what: prints the lines of standard input wider than 80 columns
  local line
  while IFS= read -r line; do
    ((${#line} <= 80)) || printf '%s (%d): %s\n' "$1" "${#line}" "$line"
  done
  return 0
}
wide=$( {
  "$zrutil" --help | too_wide "zrutil --help"
  for c in $("$zrutil" --help | sed -n '/^commands:/,/^$/s/^  \([a-z0-9]*\) .*/\1/p'); do
    "$zrutil" help "$c" | too_wide "zrutil help $c"
  done
  groff -man -Tutf8 -rLL=80n -P -cbou "$page" | too_wide "man zrutil"
})
[ -z "$wide" ] || fail "lines wider than 80 columns:
$wide"

# What the completion offers for the words typed: complete WORD... (the last one being typed).
# shellcheck disable=SC1090
source "$completion"
complete_words() {
  COMP_WORDS=(zrutil "$@")
  COMP_CWORD=$#
  _zrutil
  echo "${COMPREPLY[*]}"
}

mapfile -t commands < <("$zrutil" --help | sed -n '/^commands:/,/^$/s/^  \([a-z0-9]*\) .*/\1/p')
[ "${#commands[@]}" -gt 10 ] || fail "zrutil --help lists ${#commands[@]} commands"
all=" $(complete_words '') "
for c in "${commands[@]}"; do
  grep -qx "\.SS $c" "$page" || fail "the manual page has no section of $c"
  [[ $all == *" $c "* ]] || fail "the completion does not offer $c"
  [[ " $(complete_words help "$c") " == *" $c "* ]] || fail "zrutil help $c does not complete"
  offered=" $(complete_words "$c" --) "
  for option in $("$zrutil" help "$c" | grep -o -- '--[a-z][a-z0-9-]*' | sort -u) --help; do
    [[ $offered == *" $option "* ]] || fail "zrutil $c: $option is not offered ($offered)"
  done
done

# A table of typed words and what they complete to.
while IFS='|' read -r typed expected; do
  read -ra words <<< "$typed"
  [[ $typed == *" " ]] && words+=("")
  got=$(complete_words "${words[@]}")
  [ "$got" = "$expected" ] || fail "'zrutil $typed' completed to '$got', expected '$expected'"
done <<'CASES'
se|send
--v|--version
prefs |list show export import delete
blowfish e|encrypt
send --t|--timeout
prefs list |
registry |query import export
registry import --d|--dry-run
blowfish encrypt --mode |ecb cbc cfb
blowfish encrypt --mode c|cbc cfb
charmap mac2win --codepage |1250 1251 1252
curve eval --type s|smooth
calc --unit |in ft mm cm m pt deg
log --level |E I
send --timeout |
CASES
echo "manual page and completion: ${#commands[@]} commands"
