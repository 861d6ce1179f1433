#!/bin/sh
# make install: the program and its man page land under PREFIX inside DESTDIR, and nothing else does;
# an install that cannot write says so and fails, and the next one mends what it left.
# usage: install_test.sh SOURCE_DIR BUILD_DIR VERSION
set -eu
src=$1
build=$2
version=$3
work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $1" >&2; exit 1; }

# The make target itself, without building again: the build directory is the one under test.
install_with_make() { env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -s -C "$src" -o build -o configure -o deps install BUILD="$build" "$@"; }

# Only what make install puts there, as sorted relative paths.
listing() { (cd "$1" && find . ! -type d | sort); }

# Default prefix /usr/local, inside DESTDIR.
install_with_make DESTDIR="$work/default" >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "make install failed"; }
expected="./usr/local/bin/qlhelp
./usr/local/share/man/man1/qlhelp.1"
[ "$(listing "$work/default")" = "$expected" ] || fail "installed files: $(listing "$work/default")"
[ -x "$work/default/usr/local/bin/qlhelp" ] || fail "bin/qlhelp is not executable"
[ "$("$work/default/usr/local/bin/qlhelp" --version)" = "qlhelp $version" ] || fail "the installed binary's --version"
cmp -s "$build/qlhelp.1" "$work/default/usr/local/share/man/man1/qlhelp.1" || fail "the man page differs"

# Another PREFIX.
install_with_make DESTDIR="$work/opt" PREFIX=/opt/qlhelp >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "make install PREFIX=/opt/qlhelp failed"; }
[ "$(listing "$work/opt")" = "./opt/qlhelp/bin/qlhelp
./opt/qlhelp/share/man/man1/qlhelp.1" ] || fail "with PREFIX: $(listing "$work/opt")"

# A prefix that cannot be made (a plain file stands where a directory must go, which stops root too):
# the tool's message names the place, and the status is not 0.
touch "$work/plain-file"
if install_with_make PREFIX="$work/plain-file/usr" >"$work/log" 2>&1; then fail "installing under a plain file succeeded"; fi
grep -q "$work/plain-file" "$work/log" || { cat "$work/log" >&2; fail "the failure does not say where"; }

# Half an install: the program is in, the man page directory is blocked. Once the blocker is gone,
# a second install completes it.
mkdir -p "$work/half/usr/local/share/man"
touch "$work/half/usr/local/share/man/man1"
if install_with_make DESTDIR="$work/half" >"$work/log" 2>&1; then fail "installing over a blocked man directory succeeded"; fi
rm "$work/half/usr/local/share/man/man1"
install_with_make DESTDIR="$work/half" >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "the second install failed"; }
[ "$(listing "$work/half")" = "$expected" ] || fail "after the second install: $(listing "$work/half")"
cmp -s "$work/default/usr/local/bin/qlhelp" "$work/half/usr/local/bin/qlhelp" || fail "the mended binary differs"
echo "PASS: make install"
