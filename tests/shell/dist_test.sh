#!/bin/sh
# make dist: the tarball matches its checksum and holds exactly the static binary, the man page, README
# and LICENSE; the binary is static and stripped, and it opens and ends on Escape in a pseudo-terminal
# with TERM alone in its environment, and in a root that holds it and one terminfo entry and no library
# at all, which it finds only in a folder its libtinfo was not built with. Where no user namespace can
# be had for that root, the second run is skipped with a note.
# usage: dist_test.sh STATIC_BUILD_DIR INSTALLED_VIEWER_CHECK
set -eu
build=$1
check=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $1" >&2; exit 1; }

set -- "$build"/qlhelp-*-linux-x86_64.tar.gz
[ $# -eq 1 ] && [ -f "$1" ] || fail "not one tarball in $build: $*"
tarball=$1
name=$(basename "$tarball" .tar.gz)
version=${name#qlhelp-}
version=${version%-linux-x86_64}
(cd "$build" && sha256sum -c "$name.tar.gz.sha256" >/dev/null) || fail "the checksum file does not match"

tar xzf "$tarball" -C "$work"
files=$(cd "$work" && find . ! -type d | sort)
[ "$files" = "./$name/bin/qlhelp
./$name/share/doc/qlhelp/LICENSE
./$name/share/doc/qlhelp/README.md
./$name/share/man/man1/qlhelp.1" ] || fail "files in the tarball: $files"
top="$work/$name"
description=$(file -b "$top/bin/qlhelp")
case "$description" in *"statically linked"*) ;; *) fail "not statically linked: $description" ;; esac
case "$description" in *", stripped"*) ;; *) fail "not stripped: $description" ;; esac
[ "$("$top/bin/qlhelp" --version)" = "qlhelp $version" ] || fail "--version: $("$top/bin/qlhelp" --version)"
cmp -s "$build/qlhelp.1" "$top/share/man/man1/qlhelp.1" || fail "the man page differs"
grep -q "MIT License" "$top/share/doc/qlhelp/LICENSE" || fail "LICENSE is not the MIT licence"

QLHELP_UNDER_TEST="$top/bin/qlhelp" QLHELP_BARE_ENVIRONMENT=1 "$check" >"$work/log" 2>&1 ||
  { cat "$work/log" >&2; fail "with TERM alone, the viewer did not open and end"; }

# A root of two files: the binary and a terminfo entry under /usr/lib/terminfo, a name no built-in
# profile covers, so that the viewer opens only if it reads the entry there.
chroot_program=$(command -v chroot || echo /usr/sbin/chroot)
if ! unshare --user --map-root-user "$chroot_program" / true 2>/dev/null; then
  echo "note: no user namespace for a root of our own here; the run without libraries is skipped"
  echo "PASS: make dist"
  exit 0
fi
root="$work/root"
mkdir -p "$root/bin" "$root/usr/lib/terminfo"
cp "$top/bin/qlhelp" "$root/bin/qlhelp"
printf 'qlhelp-dist-test|an xterm by another name,\n\tuse=xterm-256color,\n' >"$work/entry.src"
tic -x -o "$root/usr/lib/terminfo" "$work/entry.src" 2>/dev/null || fail "tic could not compile the entry"
[ -z "$(find "$root" -name '*.so*')" ] || fail "the root holds a library"
cat >"$work/in-root" <<WRAPPER
#!/bin/sh
exec unshare --user --map-root-user "$chroot_program" "$root" /bin/qlhelp
WRAPPER
chmod +x "$work/in-root"
QLHELP_UNDER_TEST="$work/in-root" QLHELP_TERM=qlhelp-dist-test QLHELP_BARE_ENVIRONMENT=1 "$check" >"$work/log" 2>&1 ||
  { cat "$work/log" >&2; fail "in a root without libraries, the viewer did not open and end"; }
echo "PASS: make dist"
