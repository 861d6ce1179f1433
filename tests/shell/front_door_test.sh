#!/bin/sh
# The front door for a user without root and without the test packages: install-deps asks only for what
# the chosen group needs, `make configure` of the viewer alone needs none of the test packages, and the
# clang runtime asked for follows the clang that is there.
# usage: front_door_test.sh SOURCE_DIR
set -eu
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $1" >&2; exit 1; }

# A machine seen through stand-ins: not root; every package installed but those in $ABSENT; apt knows
# the packages in $KNOWN; clang is version $CLANG_VERSION.
mkdir "$work/bin"
cat >"$work/bin/id" <<'STUB'
#!/bin/sh
echo 1000
STUB
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
for name; do :; done
case " $ABSENT " in *" $name "*) exit 1 ;; esac
printf 'install ok installed'
STUB
cat >"$work/bin/apt-cache" <<'STUB'
#!/bin/sh
case " $KNOWN " in *" $2 "*) exit 0 ;; esac
exit 100
STUB
cat >"$work/bin/clang" <<'STUB'
#!/bin/sh
echo "Debian clang version $CLANG_VERSION.0.6"
STUB
chmod +x "$work/bin/"*
export PATH="$work/bin:$PATH" KNOWN="" CLANG_VERSION=17
export ABSENT="libgtest-dev libvterm-dev libbenchmark-dev tmux lintian"

# run: nothing to ask for, whatever the tests lack.
for args in "" run; do
  # shellcheck disable=SC2086
  out=$("$src/scripts/install-deps" $args 2>&1) || fail "install-deps $args failed: $out"
  [ -z "$out" ] || fail "install-deps $args said: $out"
done

# test: the missing packages, in the line to run, and a failure.
if out=$("$src/scripts/install-deps" test 2>&1); then fail "install-deps test succeeded with packages missing"; fi
for p in libgtest-dev libvterm-dev tmux lintian; do
  printf '%s\n' "$out" | grep -q "sudo apt-get install.* $p" || fail "install-deps test does not name $p: $out"
done
printf '%s\n' "$out" | grep -q libbenchmark-dev && fail "install-deps test asks for the benchmark library: $out"
printf '%s\n' "$out" | grep -q "as root: $src/scripts/install-deps test; otherwise with sudo: sudo $src/scripts/install-deps test" ||
  fail "install-deps test does not say to run it as root or with sudo: $out"

# An unknown group is refused.
if "$src/scripts/install-deps" tset >/dev/null 2>&1; then fail "an unknown group was accepted"; fi

# fuzz: the clang runtime of this release, never one pinned version.
check_runtime() {  # KNOWN CLANG_VERSION expected-package-or-empty
  KNOWN=$1 CLANG_VERSION=$2 ABSENT="libclang-rt-dev libclang-rt-$2-dev"
  export KNOWN CLANG_VERSION ABSENT
  if out=$("$src/scripts/install-deps" fuzz 2>&1); then
    [ -z "$3" ] || fail "install-deps fuzz did not ask for $3"
  else
    printf '%s\n' "$out" | grep -q " $3\$" || fail "install-deps fuzz (apt knows '$1', clang $2): $out"
  fi
}
check_runtime "libclang-rt-dev libclang-rt-17-dev" 17 libclang-rt-dev
check_runtime "libclang-rt-19-dev" 19 libclang-rt-19-dev
check_runtime "" 11 ""

# The viewer alone configures with GoogleTest, pkg-config (libvterm) and Google Benchmark out of reach.
ABSENT="libgtest-dev libvterm-dev libbenchmark-dev tmux lintian"
export ABSENT
env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -s -C "$src" configure BUILD="$work/build" \
  CMAKE_FLAGS="-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON" \
  >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "make configure of the viewer alone failed"; }
grep -q '^build qlhelp' "$work/build/build.ninja" || fail "no qlhelp target"
grep -q 'tests/' "$work/build/build.ninja" && fail "the tests are configured for make run"

# make help: every target, in one screen of 80x24.
make_in() { env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -s "$@"; }
make_in -C "$src" help >"$work/help" 2>&1 || { cat "$work/help" >&2; fail "make help failed"; }
[ "$(wc -l <"$work/help")" -le 24 ] || fail "make help takes $(wc -l <"$work/help") lines"
awk 'length > 80 { exit 1 }' "$work/help" || fail "make help is wider than 80 columns"
for target in $(sed -n 's/^\.PHONY://p' "$src/Makefile"); do
  grep -Eq "^  ([a-z-]+, )*$target(,| )" "$work/help" || fail "make help does not list $target: $(cat "$work/help")"
done

# make clean: every build folder the Makefile and CI name goes, the install records and the sources stay.
mkdir -p "$work/tree/.installs" "$work/tree/src"
folders=$(cat "$src/Makefile" "$src/.ci/run" | grep -o 'build\(-[a-z0-9-]*[a-z0-9]\)*' | sort -u)
for folder in $folders; do mkdir -p "$work/tree/$folder/sub"; done
make_in -C "$work/tree" -f "$src/Makefile" clean >/dev/null 2>&1 || fail "make clean failed"
for folder in $folders; do [ ! -e "$work/tree/$folder" ] || fail "make clean left $folder/"; done
[ -d "$work/tree/.installs" ] && [ -d "$work/tree/src" ] || fail "make clean removed more than the build folders"

# make package without the Debian packaging tools says what to install, and fails.
ABSENT="dpkg-dev file"
if env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -s -C "$src" -o build package BUILD="$work/build" >"$work/log" 2>&1; then
  fail "make package succeeded without dpkg-dev"
fi
grep -q "sudo apt-get install --no-install-recommends dpkg-dev file" "$work/log" || { cat "$work/log" >&2; fail "make package does not say what to install"; }
# As root: one line before apt-get installs anything, with apt's own count and sizes from a run that
# stops before doing anything, and a time from the sizes; apt installs without the recommendations.
mkdir "$work/root"
cat >"$work/root/id" <<'STUB'
#!/bin/sh
echo 0
STUB
cat >"$work/root/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >>"$APT_LOG"
case " $* " in
  *" --assume-no "*)
    printf '0 upgraded, %s newly installed, 0 to remove and 0 not upgraded.\n' "$PLAN_COUNT"
    printf 'Need to get %s of archives.\nAfter this operation, %s of additional disk space will be used.\n' \
      "$PLAN_FETCH" "$PLAN_DISK"
    echo Abort.
    exit 1 ;;
esac
# as debconf does on a system without apt-utils, unless its warnings are off
case " $* " in
  *" install -y "*) [ "${DEBCONF_NOWARNINGS:-}" = yes ] ||
    echo "debconf: delaying package configuration, since apt-utils is not installed" >&2 ;;
esac
STUB
chmod +x "$work/root/"*
while IFS=: read -r count fetch disk time; do
  : >"$work/apt.log"
  APT_LOG="$work/apt.log" ABSENT="tmux libvterm-dev" PLAN_COUNT=$count PLAN_FETCH=$fetch PLAN_DISK=$disk \
    PATH="$work/root:$PATH" "$src/scripts/install-deps" test >"$work/log" 2>&1 ||
    { cat "$work/log" >&2; fail "install-deps test as root failed"; }
  shown=${fetch%%/*}
  [ "$(wc -l <"$work/log")" -eq 1 ] || { cat "$work/log" >&2; fail "install-deps as root says more than its one line"; }
  grep -qx "qlhelp: installing $count Debian packages with apt-get (without their recommendations), $shown to fetch and $disk on disk, $time at 10 MB/s: libvterm-dev tmux" \
    "$work/log" || { cat "$work/log" >&2; fail "install-deps does not say what apt installs ($count, $fetch, $disk)"; }
  grep -q "install -y -qq --no-install-recommends libvterm-dev tmux" "$work/apt.log" ||
    { cat "$work/apt.log" >&2; fail "apt-get is not asked to leave the recommendations out"; }
done <<'CASES'
213:131 MB:412 MB:under a minute
4:0 B/1,087 kB:3,478 kB:under a minute
113:210 MB:810 MB:about a minute
400:1.2 GB:3.1 GB:about 5 minutes
CASES

# A CMake or g++ too old for the build is said in one line before anything is installed, as root or not.
mkdir "$work/old"
cat >"$work/old/cmake" <<'STUB'
#!/bin/sh
echo "cmake version 3.18.4"
STUB
cat >"$work/old/g++" <<'STUB'
#!/bin/sh
echo 10.2.1
STUB
chmod +x "$work/old/"*
for as in root user; do
  : >"$work/apt.log"
  path="$work/old:$PATH"
  [ $as = user ] || path="$work/root:$path"
  if APT_LOG="$work/apt.log" ABSENT="tmux" PATH="$path" "$src/scripts/install-deps" test >"$work/log" 2>&1; then
    fail "install-deps went on with CMake 3.18 and g++ 10 ($as)"
  fi
  [ "$(wc -l <"$work/log")" -eq 1 ] && grep -q "needs CMake 3.20 and g++ 11 or later.*CMake 3.18.4 and g++ 10.2.1.*Debian 12" "$work/log" ||
    { cat "$work/log" >&2; fail "no one line on the old CMake and g++ ($as)"; }
  grep -q "install -y" "$work/apt.log" && fail "packages were installed before the versions were checked"
done

echo "PASS: front door"
