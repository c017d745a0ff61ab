# Set-up and build entry points; see README.md.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
export JOBS
# Compiler warnings as errors (TABULON_WERROR): off for local builds, on in
# CI (`.ci/run` runs `make test WERROR=ON`).
WERROR ?= OFF
PREFIX ?= /usr/local
# Configure quietly (the text goes to DIR/configure.log), build with progress.
BUILD := bash scripts/cmake-build.sh

.PHONY: deps build test tsan bench score demo install clean

deps:
	@bash scripts/install-deps.sh

build: deps
	@$(BUILD) build/release -- -DCMAKE_BUILD_TYPE=Release -DTABULON_TESTS=OFF -DTABULON_WERROR=$(WERROR)

test: deps
	@$(BUILD) build/test -- -DCMAKE_BUILD_TYPE=Debug -DTABULON_SANITIZE=ON -DTABULON_WERROR=$(WERROR)
	cd build/test && ctest --output-on-failure -j $(JOBS)

# The tests that run converters and documents on several threads, built
# with ThreadSanitizer (a report fails them). Too slow for CI's time.
TSAN_TESTS ?= ConcurrentConversion|LibraryOnDemand
tsan: deps
	@$(BUILD) build/tsan --target test_cellark_frontend test_platform_dynload -- \
	  -DCMAKE_BUILD_TYPE=Debug -DTABULON_TSAN=ON
	cd build/tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	  ctest --output-on-failure -R '$(TSAN_TESTS)'

bench: deps
	@$(BUILD) build/bench --target tabulon_bench tabulon -- \
	  -DCMAKE_BUILD_TYPE=Release -DTABULON_TESTS=OFF -DTABULON_BENCH=ON
	build/bench/bench/tabulon_bench
	/usr/bin/python3 bench/convert_bench.py build/bench/tools/tabulon

# Accuracy against the corpus's expected tables.
score: build
	/usr/bin/python3 bench/score.py build/release/tools/tabulon

# Converts the bundled sample and prints where the workbook went.
demo: build
	@mkdir -p build/demo
	@build/release/tools/tabulon --quiet tools/samples/ruled-table.pdf -o build/demo/ruled-table.xlsx
	@echo "workbook: $(CURDIR)/build/demo/ruled-table.xlsx"

# Installs tabulon, the two libraries, their headers and the CMake and
# pkg-config files under PREFIX (see README.md, Embedding).
install: build
	cmake --install build/release --prefix $(PREFIX)

clean:
	rm -rf build

# Fuzzing (clang + libFuzzer; a separate CMake project in fuzz/): builds the
# harnesses and runs each for FUZZ_SECONDS from seeds. Corpora and crash
# inputs stay in build/fuzz.
FUZZ_SECONDS ?= 60
FUZZ_CC ?= clang-14
FUZZ_CXX ?= clang++-14

.PHONY: fuzz
fuzz: deps
	@SOURCE_DIR=fuzz $(BUILD) build/fuzz -- -DCMAKE_C_COMPILER=$(FUZZ_CC) -DCMAKE_CXX_COMPILER=$(FUZZ_CXX)
	@FUZZ_SECONDS=$(FUZZ_SECONDS) bash fuzz/run.sh build/fuzz
