#!/bin/sh
# make install: the program, stripped, and its man page land under PREFIX inside DESTDIR, and nothing
# else does; an install that cannot write says so and fails, and the next one mends what it left; one
# without permission names the place and the ways round it. make uninstall takes away exactly what the
# install put there, directories it made included, and says what it removed; each place has its own
# record, a file changed since the install is named and kept, and the prefix itself stays. The test
# keeps its records in a folder of its own: the checkout's are left as they were.
# usage: install_test.sh SOURCE_DIR BUILD_DIR VERSION
set -eu
src=$1
build=$2
version=$3
work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $1" >&2; exit 1; }

# The make target itself, without building again: the build directory is the one under test.
records="$work/records"
make_target() {
  env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -s -C "$src" -o build -o configure -o deps "$@" BUILD="$build" \
    INSTALL_RECORDS="$records"
}
# The checkout's own records, to see at the end that the test did not touch them.
user_records() { [ ! -d "$src/.installs" ] || (cd "$src/.installs" && find . -type f -exec sha256sum {} + | sort); }
user_records_before=$(user_records)
install_with_make() { make_target install "$@"; }
uninstall_with_make() { make_target uninstall "$@"; }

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
case "$(file -b "$work/default/usr/local/bin/qlhelp")" in *", stripped"*) ;; *) fail "the installed binary is not stripped" ;; esac

# A package made in between installs the build once more, into a staging folder of its own: what
# uninstall takes away is still what make install put there.
if command -v cpack >/dev/null && command -v dpkg-deb >/dev/null; then
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/log" 2>&1 ||
    { cat "$work/log" >&2; fail "cpack failed"; }
fi
# Uninstall: the two files and the directories install made, each named; nothing left under the prefix.
uninstall_with_make DESTDIR="$work/default" >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "make uninstall failed"; }
for removed in bin/qlhelp share/man/man1/qlhelp.1; do
  grep -qx "removed $work/default/usr/local/$removed" "$work/log" || { cat "$work/log" >&2; fail "uninstall did not say it removed $removed"; }
done
[ ! -e "$work/default/usr/local" ] || fail "left under the prefix: $(find "$work/default/usr/local")"
[ -d "$work/default" ] && [ ! -e "$work/default/usr" ] || fail "the directories above the prefix inside DESTDIR: $(find "$work/default")"
uninstall_with_make DESTDIR="$work/default" >"$work/log" 2>&1 || fail "a second uninstall failed"
grep -q "nothing to remove" "$work/log" || fail "a second uninstall did not say there is nothing to remove"
# Directories that were there before the install stay, and so does what else they hold.
mkdir -p "$work/kept/usr/local/bin"
touch "$work/kept/usr/local/bin/other"
install_with_make DESTDIR="$work/kept" >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "make install beside another file failed"; }
uninstall_with_make DESTDIR="$work/kept" >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "make uninstall beside another file failed"; }
[ "$(listing "$work/kept")" = "./usr/local/bin/other" ] || fail "after uninstall beside another file: $(listing "$work/kept")"
[ ! -e "$work/kept/usr/local/share" ] || fail "the man directories install made are left"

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
cmp -s "$work/opt/opt/qlhelp/bin/qlhelp" "$work/half/usr/local/bin/qlhelp" || fail "the mended binary differs"
# No permission: one line names the directory and the ways round it. Root may write anywhere, so as
# root the install runs as the unmapped user of a user namespace, where one can be had.
mkdir "$work/locked"
chmod 555 "$work/locked"
as_user=""
if [ "$(id -u)" -eq 0 ]; then
  if unshare --user true 2>/dev/null; then as_user="unshare --user"; else as_user="skip"; fi
fi
if [ "$as_user" = skip ]; then
  echo "note: running as root without user namespaces: the permission message is not tried"
else
  # The script make install runs: make itself cannot start commands as that user.
  if $as_user sh "$src/scripts/installation" install "$build" "$work/locked/usr" "" "$records" >"$work/log" 2>&1; then
    fail "installing into a directory without write permission succeeded"
  fi
  grep -q "no permission to write in $work/locked;.*sudo make install.*PREFIX=\$HOME/.local" "$work/log" ||
    { cat "$work/log" >&2; fail "no line names the directory and the ways round it"; }
fi

# Two prefixes of one's own, no DESTDIR: each uninstall takes its own files only, and leaves the prefix
# even where the install made it (~/.local, say). Between the installs and the uninstalls, what the test
# suite does (staged installs and uninstalls elsewhere, each with its records) changes neither.
mkdir "$work/home"
install_with_make PREFIX="$work/home/.local" >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "make install PREFIX=~/.local failed"; }
install_with_make PREFIX="$work/second/" >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "make install into a second prefix failed"; }
install_with_make DESTDIR="$work/suite" >/dev/null 2>&1 || fail "the suite's staged install failed"
uninstall_with_make DESTDIR="$work/suite" >/dev/null 2>&1 || fail "the suite's staged uninstall failed"
uninstall_with_make PREFIX="$work/second" >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "make uninstall of the second prefix failed"; }
[ "$(listing "$work/home/.local")" = "./bin/qlhelp
./share/man/man1/qlhelp.1" ] || fail "the first prefix after the second's uninstall: $(listing "$work/home/.local")"
grep -q "$work/home" "$work/log" && fail "the second prefix's uninstall touched the first: $(cat "$work/log")"
[ -d "$work/second" ] && [ -z "$(ls -A "$work/second")" ] || fail "the second prefix after its uninstall: $(find "$work/second")"
uninstall_with_make PREFIX="$work/home/.local" >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "make uninstall PREFIX=~/.local failed"; }
[ -d "$work/home/.local" ] && [ -z "$(ls -A "$work/home/.local")" ] || fail ".local after its uninstall: $(find "$work/home")"

# A file replaced since the install is named and kept, with the directory that holds it; one removed
# by hand is no error; the rest goes.
install_with_make PREFIX="$work/changed" >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "make install PREFIX=changed failed"; }
echo "another program" >"$work/changed/bin/qlhelp"
rm "$work/changed/share/man/man1/qlhelp.1"
uninstall_with_make PREFIX="$work/changed" >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "make uninstall beside a replaced file failed"; }
grep -q "kept $work/changed/bin/qlhelp" "$work/log" || { cat "$work/log" >&2; fail "the replaced file is not named as kept"; }
[ "$(cat "$work/changed/bin/qlhelp")" = "another program" ] || fail "the replaced file was not kept"
[ "$(listing "$work/changed")" = "./bin/qlhelp" ] && [ ! -e "$work/changed/share" ] || fail "after uninstall beside a replaced file: $(find "$work/changed")"
uninstall_with_make PREFIX="$work/changed" >"$work/log" 2>&1 || fail "a second uninstall beside a replaced file failed"
grep -q "nothing to remove" "$work/log" || fail "the record outlived its uninstall: $(cat "$work/log")"

[ "$(user_records)" = "$user_records_before" ] || fail "the test wrote the checkout's install records"
echo "PASS: make install"
