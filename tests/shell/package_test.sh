#!/bin/sh
# make package: the .deb has the fields and files Debian expects, lintian finds no error in it, and the
# viewer unpacked from it opens in a pseudo-terminal and ends on Escape.
# usage: package_test.sh BUILD_DIR VERSION INSTALLED_VIEWER_CHECK
set -eu
build=$1
version=$2
check=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $1" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "cpack failed"; }
arch=$(dpkg --print-architecture)
deb="$work/out/qlhelp_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$work/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = qlhelp ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
field Maintainer | grep -Eq '^[^<]+ <[^@>]+@[^>]+>$' || fail "Maintainer: $(field Maintainer)"
[ "$(field Recommends)" = ncurses-term ] || fail "Recommends: $(field Recommends)"
[ "$(field Description | wc -l)" -gt 1 ] || fail "no long description"
# Computed from the binary, with versions.
for library in libc6 libtinfo6; do
  field Depends | grep -Eq "(^|, )$library \(>= [^)]+\)" || fail "Depends lacks $library: $(field Depends)"
done

dpkg-deb -x "$deb" "$work/root"
files=$(cd "$work/root" && find . ! -type d | sort)
[ "$files" = "./usr/bin/qlhelp
./usr/share/doc/qlhelp/changelog.gz
./usr/share/doc/qlhelp/copyright
./usr/share/man/man1/qlhelp.1.gz" ] || fail "files in the package: $files"
gzip -t "$work/root/usr/share/man/man1/qlhelp.1.gz" || fail "the man page is not gzip"
zcat "$work/root/usr/share/man/man1/qlhelp.1.gz" | cmp -s - "$build/qlhelp.1" || fail "the packed man page differs"

# The licence, in the machine-readable copyright format.
copyright="$work/root/usr/share/doc/qlhelp/copyright"
head -n 1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
grep -q '^License: Expat$' "$copyright" && grep -q 'MIT licence' "$copyright" || fail "the copyright file does not name the MIT licence"

# Warnings are allowed, errors are not.
status=0
lintian --tag-display-limit 0 "$deb" >"$work/lintian" 2>"$work/lintian-stderr" || status=$?
cat "$work/lintian"
if grep -q '^E:' "$work/lintian"; then fail "lintian reports errors"; fi
[ "$status" -eq 0 ] || { cat "$work/lintian-stderr" >&2; fail "lintian could not check the package (status $status)"; }

QLHELP_UNDER_TEST="$work/root/usr/bin/qlhelp" "$check" || fail "the unpacked viewer did not open and end"
echo "PASS: Debian package"
