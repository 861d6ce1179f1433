#!/bin/sh
# The man page: formatted by groff and by man with every warning on, none may appear; and it has the
# sections a reader looks for. Its source reads as it stands, with no placeholder showing, and the built
# page names the version.
# usage: man_page_test.sh PATH_TO_QLHELP_1 PATH_TO_SOURCE VERSION
set -eu
page=$1
source=$2
version=$3
fail() { echo "FAIL: $1" >&2; exit 1; }

warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff failed: $warnings"
[ -z "$warnings" ] || fail "groff warns: $warnings"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) || fail "man failed: $warnings"
[ -z "$warnings" ] || fail "man warns: $warnings"

for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS MOUSE FILES ENVIRONMENT "EXIT STATUS" DIAGNOSTICS NOTES "SEE ALSO"; do
  grep -qx "\.SH \"*$section\"*" "$page" || fail "no section $section"
done
# Every offset of the settings file the viewer reads is described.
text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$page" 2>/dev/null)
for offset in 0 1 2 3 5 6 7 9 11 63; do
  printf '%s\n' "$text" | grep -Eq "^ +$offset +[A-Z]" || fail "the settings file's offset $offset is not described"
done

shown=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$source" 2>/dev/null) || fail "man cannot show the source"
printf '%s\n' "$shown" | grep -q '@[A-Z_]*@' && fail "the source shows a placeholder: $(printf '%s\n' "$shown" | grep '@')"
printf '%s\n' "$text" | tail -n 1 | grep -q "^qlhelp $version " || fail "the built page's footer: $(printf '%s\n' "$text" | tail -n 1)"
echo "PASS: man page"
