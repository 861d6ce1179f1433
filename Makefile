# The front door: `make run` builds and starts the viewer, `make test` builds and runs every test.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test build configure deps clean fuzz

run: build
	@$(BUILD)/qlhelp

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

deps:
	@scripts/install-deps

# The input decoder under libFuzzer for FUZZ_SECONDS (clang build in build-fuzz/).
FUZZ_SECONDS ?= 60
fuzz:
	@scripts/install-deps clang
	@CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQLHELP_FUZZ=ON -DQLHELP_WERROR=ON >/dev/null
	cmake --build build-fuzz -j $(JOBS)
	mkdir -p build-fuzz/corpus
	build-fuzz/tests/input_decoder_fuzz -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 build-fuzz/corpus

clean:
	rm -rf $(BUILD)
