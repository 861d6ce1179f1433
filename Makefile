# The front door: `make run` builds and starts the viewer, `make test` builds and runs every test,
# `make install` and `make package` put it on this machine or into a Debian package.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: run test build configure deps clean help fuzz install uninstall package bench static dist test-dist format check-format

# Only the viewer: the tests' packages are not needed for it. The screen is cleared first, but not the
# scrollback, and only where the viewer will run: a terminal it refuses gets its one line alone.
run: build
	@$(BUILD)/qlhelp_clear_screen
	@$(BUILD)/qlhelp

build: configure
	cmake --build $(BUILD) -j $(JOBS) --target qlhelp qlhelp_clear_screen

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

deps:
	@scripts/install-deps run

test:
	@scripts/install-deps test
	@cmake -S . -B $(BUILD) -G Ninja -DQLHELP_BUILD_TESTS=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# bin/qlhelp, stripped, and its man page under PREFIX (inside DESTDIR when it is set). Each PREFIX and
# DESTDIR has its record in INSTALL_RECORDS, outside the build folders so that make clean keeps it;
# uninstall takes away only what that record names and is unchanged since.
INSTALL_RECORDS ?= .installs
install: build
	@scripts/installation install $(BUILD) "$(PREFIX)" "$(DESTDIR)" "$(INSTALL_RECORDS)"

uninstall:
	@scripts/installation uninstall $(BUILD) "$(PREFIX)" "$(DESTDIR)" "$(INSTALL_RECORDS)"

# One file for any x86-64 Linux: $(STATIC_BUILD)/qlhelp, linked statically with glibc, libstdc++ and
# libtinfo, and stripped; -O2, as for the benchmarks. dist packs it with the man page, README and
# LICENSE, and a checksum file beside the tarball; test-dist unpacks it and runs it in a pty, also in
# a root that holds no library at all.
STATIC_BUILD ?= build-static
static:
	@scripts/install-deps run
	@cmake -S . -B $(STATIC_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
	  -DQLHELP_STATIC=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(STATIC_BUILD) -j $(JOBS) --target qlhelp

dist: static
	cmake --build $(STATIC_BUILD) --target dist

test-dist: dist
	@scripts/install-deps test
	@cmake -S . -B $(BUILD) -G Ninja -DQLHELP_BUILD_TESTS=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target installed_viewer_check
	tests/shell/dist_test.sh $(STATIC_BUILD) $(BUILD)/tests/pty/installed_viewer_check

# A .deb in $(BUILD)/ for this machine's architecture.
package: build
	@scripts/install-deps package
	@command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null || \
	  { echo "make package needs dpkg-deb and dpkg-shlibdeps: install the Debian package dpkg-dev" >&2; exit 1; }
	cd $(BUILD) && cpack -G DEB

# The input decoder, the settings reader and the capability parser under libFuzzer, FUZZ_SECONDS in
# all, shared between them (clang build in build-fuzz/). The reader looks at no more than 63 bytes, so
# its inputs stay short.
FUZZ_SECONDS ?= 60
fuzz:
	@scripts/install-deps fuzz
	@CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQLHELP_FUZZ=ON -DQLHELP_WERROR=ON >/dev/null
	cmake --build build-fuzz -j $(JOBS)
	mkdir -p build-fuzz/corpus build-fuzz/corpus-settings build-fuzz/corpus-capabilities
	@settings=$$(( $(FUZZ_SECONDS) / 4 )); [ $$settings -gt 0 ] || settings=1; \
	capabilities=$$(( $(FUZZ_SECONDS) / 6 )); [ $$capabilities -gt 0 ] || capabilities=1; \
	decoder=$$(( $(FUZZ_SECONDS) - $$settings - $$capabilities )); [ $$decoder -gt 0 ] || decoder=1; set -ex; \
	build-fuzz/tests/fuzz/input_decoder_fuzz -max_total_time=$$decoder -print_final_stats=1 build-fuzz/corpus; \
	build-fuzz/tests/fuzz/settings_fuzz -max_total_time=$$settings -max_len=128 -print_final_stats=1 build-fuzz/corpus-settings; \
	build-fuzz/tests/fuzz/capability_template_fuzz -max_total_time=$$capabilities -max_len=256 -print_final_stats=1 \
	  build-fuzz/corpus-capabilities

# Figures, not tests: a Release build in $(BENCH_BUILD)/, then one table of the benchmarks and of the
# program in a pty beside its peers, with the goals marked. -O2, as distributions build it.
BENCH_BUILD ?= build-bench
bench: static
	@scripts/install-deps bench
	@cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
	  -DQLHELP_BUILD_BENCH=ON -DQLHELP_STATIC_PROGRAM=$(abspath $(STATIC_BUILD))/qlhelp $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target bench_report
	$(BENCH_BUILD)/bench/bench_report

# Every build folder the targets make (CI's build-asan too); the install records in .installs/ stay, so
# that make uninstall still knows what it put where.
clean:
	rm -rf build $(BUILD) $(STATIC_BUILD) $(BENCH_BUILD) $(DOS_BUILD) $(WEB_BUILD) $(WEB_TEST_BUILD) build-fuzz build-*

# One screen of 80x24: every .PHONY target has its line (the front door test checks both).
help:
	@echo 'make TARGET [NAME=value ...]; without a target, make run'
	@echo '  run                   build the viewer alone, clear the screen and start it'
	@echo '  build, configure      build the viewer alone; only its CMake step'
	@echo '  deps                  the packages make run needs (scripts/install-deps run)'
	@echo '  test                  build everything and run every test'
	@echo '  install               bin/qlhelp and qlhelp(1) under PREFIX (inside DESTDIR)'
	@echo '  uninstall             remove what install put there, where unchanged since'
	@echo '  package               a Debian package in build/'
	@echo '  static, dist          one binary for any x86-64 Linux; its tarball'
	@echo '  test-dist             the tarball unpacked and run'
	@echo '  dos, test-dos         the DOS program, QLHELP.COM; its tests in DOSBox'
	@echo '  web, test-web         the web page; its tests in headless Chromium and Firefox'
	@echo '  windows, test-windows qlhelp.exe for the Windows console; its tests under wine'
	@echo '  dist-windows          qlhelp.exe zipped with README and LICENSE; its SHA-256'
	@echo '  serve-web             the page on http://127.0.0.1:$(WEB_PORT)/ until Ctrl-C'
	@echo '  bench, bench-web      figures of the program beside its peers; of the page'
	@echo '  lighthouse-web        Lighthouse scores of the served page, desktop and mobile'
	@echo '  fuzz                  the input decoder and two parsers under libFuzzer'
	@echo '  format, check-format  lay out the C++ sources; check them, as CI does'
	@echo '  clean                 remove every build folder; the install records stay'
	@echo '  help                  this list'
	@echo 'Settings: BUILD, JOBS, CMAKE_FLAGS, PREFIX, DESTDIR, FUZZ_SECONDS, WEB_PORT'
	@echo 'Packages: scripts/install-deps GROUP... as root; otherwise with sudo'

# The tree in the layout of .clang-format; check-format (run in CI) fails and names each file that is not.
FORMAT_FILES = git ls-files '*.cpp' '*.h'
format:
	@scripts/install-deps format
	@$(FORMAT_FILES) | xargs clang-format -i

check-format:
	@scripts/install-deps format
	@$(FORMAT_FILES) | xargs clang-format --dry-run -Werror

# The viewer as a DOS program: $(DOS_BUILD)/QLHELP.COM, made by g++ -m16 from the same units; and its
# tests in DOSBox, headless, each dumped screen compared with the scripted back-end's.
DOS_BUILD ?= build-dos
.PHONY: dos test-dos

dos:
	@scripts/install-deps run
	@cmake -S src/platform/dos -B $(DOS_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=g++ >/dev/null
	cmake --build $(DOS_BUILD) -j $(JOBS)

test-dos: dos
	@scripts/install-deps test dos
	@cmake -S . -B $(BUILD) -G Ninja -DQLHELP_BUILD_TESTS=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target dos_screens
	tests/dos/run-tests $(DOS_BUILD) $(BUILD)/tests/dos/dos_screens

# The viewer in a web page: $(WEB_BUILD)/ holds index.html, qlhelp.js and qlhelp.wasm for a web server,
# and qlhelp.html, one file that works when opened from disk. The same units again, compiled by clang
# for wasm32. make test-web runs the page in headless Chromium and compares every screen with the
# scripted back-end's; its module has asyncify's run-time checks in ($(WEB_TEST_BUILD)/).
WEB_BUILD ?= build-web
WEB_TEST_BUILD ?= build-web-test
WEB_CXX ?= clang++-14
WEB_PORT ?= 8080
.PHONY: web test-web serve-web bench-web

define web_page
	@cmake -S src/platform/web -B $(1)/cmake -G Ninja -DCMAKE_CXX_COMPILER=$(WEB_CXX) \
	  -DQLHELP_WEB_OUT=$(abspath $(1)) $(2) >/dev/null
	cmake --build $(1)/cmake -j $(JOBS)
endef

web:
	@scripts/install-deps web
	$(call web_page,$(WEB_BUILD),-DQLHELP_WEB_ASSERTS=OFF)

test-web: web
	@scripts/install-deps test web-test
	$(call web_page,$(WEB_TEST_BUILD),-DQLHELP_WEB_ASSERTS=ON)
	@cmake -S . -B $(BUILD) -G Ninja -DQLHELP_BUILD_TESTS=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target web_screens
	node --test-reporter=spec tests/web/page.test.js --test-build $(WEB_TEST_BUILD) --build $(WEB_BUILD) \
	  --screens $(BUILD)/tests/web/web_screens --source web

# A quick look: the page on http://127.0.0.1:$(WEB_PORT)/ until Ctrl-C.
serve-web: web
	node scripts/serve-web $(WEB_BUILD) $(WEB_PORT)

# Figures of the page, not tests: sizes, load and key times, idle CPU, beside a blank page's.
bench-web: web
	node bench/web_bench.js $(WEB_BUILD)

# The viewer as a Windows console program: $(WINDOWS_BUILD)/qlhelp.exe, cross-built by mingw-w64 from
# the same units, static and stripped (KERNEL32 and msvcrt its only DLLs; the build checks that and the
# size). make test-windows runs it under wine, headless, beside a console driver of the tests' own that
# compares every screen with the scripted back-end's; make dist-windows zips it with README and LICENSE.
WINDOWS_BUILD ?= build-windows
.PHONY: windows test-windows dist-windows

define windows_program
	@cmake -S src/platform/windows -B $(WINDOWS_BUILD)/cmake -G Ninja \
	  -DCMAKE_TOOLCHAIN_FILE=$(abspath cmake/mingw-w64.cmake) -DQLHELP_WINDOWS_OUT=$(abspath $(WINDOWS_BUILD)) $(1) >/dev/null
	cmake --build $(WINDOWS_BUILD)/cmake -j $(JOBS)
endef

windows:
	@scripts/install-deps windows
	$(call windows_program,-DQLHELP_WINDOWS_TESTS=OFF)

test-windows:
	@scripts/install-deps test windows wine
	$(call windows_program,-DQLHELP_WINDOWS_TESTS=ON)
	@cmake -S . -B $(BUILD) -G Ninja -DQLHELP_BUILD_TESTS=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target web_screens
	tests/windows/run-tests $(WINDOWS_BUILD) $(BUILD)/tests/web/web_screens

dist-windows: windows
	cmake --build $(WINDOWS_BUILD)/cmake --target dist

# Lighthouse's scores of the served page on its desktop and mobile presets: figures, not a test, and not
# in CI. Lighthouse itself (npm, 12.2.3, which runs on Node 20) goes into $(LIGHTHOUSE_DIR) the first time.
LIGHTHOUSE_DIR ?= build-lighthouse
LIGHTHOUSE_VERSION ?= 12.2.3
.PHONY: lighthouse-web
lighthouse-web: web
	@scripts/install-deps web
	@[ -x $(LIGHTHOUSE_DIR)/node_modules/.bin/lighthouse ] || \
	  npm install --prefix $(LIGHTHOUSE_DIR) --no-audit --no-fund --no-save lighthouse@$(LIGHTHOUSE_VERSION)
	node bench/lighthouse_web.js $(WEB_BUILD) $(LIGHTHOUSE_DIR)/node_modules/.bin/lighthouse
