# The two commands a new user runs: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
SAMPLE ?= samples/office27-dp.bin
XVFB = xvfb-run -a -s "-screen 0 1280x1024x24"

.PHONY: all deps configure build run test bench test-sanitize fuzz install clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_WERROR=ON >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/src/app/vantrel

test: build
	$(XVFB) ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: deps
	@cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVANTREL_BENCH=ON -DVANTREL_TESTS=OFF >/dev/null
	@cmake --build build-bench -j $(JOBS) --target vantrel_bench
	build-bench/bench/vantrel_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

test-sanitize: deps
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVANTREL_SANITIZE=ON -DVANTREL_WERROR=ON >/dev/null
	@cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 $(XVFB) ctest --test-dir build-asan --output-on-failure -j $(JOBS)

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) build-bench build-asan build-fuzz
