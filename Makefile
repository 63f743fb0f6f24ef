# The two commands a new user runs: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
XVFB = xvfb-run -a -s "-screen 0 1280x1024x24"
# Warnings stop the build only where asked (.ci/run does), so a newer
# compiler with new warnings still gives a program and a test run.
WERROR ?= OFF

.PHONY: all deps configure build run test package golden bench test-sanitize coverage format format-check tidy tidy-changed tidy-fix fuzz fuzz-run install clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_WERROR=$(WERROR) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The program alone: the test suite is not built on the way to the window.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target vantrel
	$(BUILD)/src/app/vantrel

test: build
	$(XVFB) ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The Debian package of what `make build` builds, with the man pages that
# help2man makes from the programs' --help: $(BUILD)/vantrel_VERSION_ARCH.deb.
# scripts/check-package.sh checks it as CI does.
package:
	@scripts/install-deps.sh package
	@$(MAKE) --no-print-directory build
	@cd $(BUILD) && rm -f vantrel_*.deb && cpack -G DEB >/dev/null && ls "$$PWD"/vantrel_*.deb

# Rewrites tests/golden/ from the current decodes and checks; review the change with git diff.
golden: configure
	@cmake --build $(BUILD) -j $(JOBS) --target vantrel-cli
	tests/golden/golden.sh $(BUILD)/tools/vantrel-cli --update

# Medians of the core (Google Benchmark), of the window under Xvfb (start-up
# and reload) and of vantrel-cli over the corpus, and vantrel-cli's peak
# memory on 64 MiB inputs, built as `make build` builds. `make bench
# BENCH_CPU=1` pins the measured programs to core 1.
BENCH_CPU ?=
PIN = $(if $(BENCH_CPU),taskset -c $(BENCH_CPU))
CORPUS ?= tests/data/corpus
bench: deps
	@scripts/install-deps.sh bench
	@cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_BENCH=ON -DVANTREL_TESTS=OFF -DVANTREL_WERROR=$(WERROR) >/dev/null
	@cmake --build build-bench -j $(JOBS) --target vantrel_bench vantrel_gui_bench vantrel-cli vantrel_process_pair vantrel_hello
	$(PIN) build-bench/bench/vantrel_bench --benchmark_repetitions=9 --benchmark_min_time=0.2 --benchmark_report_aggregates_only=true
	$(XVFB) $(PIN) build-bench/bench/vantrel_gui_bench
	$(PIN) bench/cli_bench.sh build-bench/tools/vantrel-cli $(CORPUS) build-bench/bench/vantrel_process_pair build-bench/bench/vantrel_hello
	$(PIN) bench/cli_memory_bench.sh build-bench/tools/vantrel-cli samples/office27-dp.bin

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer, leaks
# included; the window tests suppress only what GTK and its libraries keep
# until the process ends (tests/gui/lsan.supp).
test-sanitize: deps
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVANTREL_SANITIZE=ON -DVANTREL_WERROR=$(WERROR) >/dev/null
	@cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 $(XVFB) ctest --test-dir build-asan --output-on-failure -j $(JOBS)

# Line coverage of the whole suite (window tests included), file by file:
# gcovr's table of src/ and tools/ on the terminal, the same as Markdown in
# build-coverage/coverage.md (the README's table), and an HTML report in
# build-coverage/coverage.html.
coverage: deps
	@scripts/install-deps.sh coverage
	@cmake -S . -B build-coverage -DCMAKE_BUILD_TYPE=Debug -DVANTREL_COVERAGE=ON -DVANTREL_WERROR=$(WERROR) >/dev/null
	@cmake --build build-coverage -j $(JOBS)
	@find build-coverage -name '*.gcda' -delete
	$(XVFB) ctest --test-dir build-coverage --output-on-failure -j $(JOBS)
	gcovr -r . build-coverage --filter 'src/' --filter 'tools/' --exclude-unreachable-branches \
	  --json-summary build-coverage/coverage.json --html-details build-coverage/coverage.html --print-summary >/dev/null
	@scripts/coverage-table.py build-coverage/coverage.json | tee build-coverage/coverage.md

# Every C++ file of the project in the form .clang-format gives.
FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h')
format:
	@scripts/install-deps.sh format
	@clang-format -i $(FORMAT_FILES)
format-check:
	@scripts/install-deps.sh format
	@clang-format --dry-run --Werror $(FORMAT_FILES) && echo "format-check: $(words $(FORMAT_FILES)) files in .clang-format's form"

# clang-tidy with .clang-tidy's checks over src/ and tools/ through
# $(BUILD)/compile_commands.json, as CI runs it. `make tidy-changed` checks
# only what the branch changed since main (and the sources that include a
# changed header); `make tidy-fix` applies clang-tidy's own fixes to those.
tidy: configure
	@scripts/install-deps.sh tidy
	@scripts/tidy.sh $(BUILD) $(JOBS)
tidy-changed: configure
	@scripts/install-deps.sh tidy
	@scripts/tidy.sh $(BUILD) $(JOBS) --changed
tidy-fix: configure
	@scripts/install-deps.sh tidy format
	@scripts/tidy.sh $(BUILD) $(JOBS) --changed --fix

# libFuzzer targets with ASan and UBSan (clang), seeded from fuzz/seeds/<target>/
# and, for the targets that take EDID bytes, from the real EDIDs.
# `make fuzz-run FUZZ_SECONDS=600` runs each target in turn on one core; the
# corpus grows in build-fuzz/corpus/<target>/, the log goes to
# build-fuzz/<target>.log and a crash leaves build-fuzz/<target>-crash-*.
# `make fuzz-run FUZZ_TARGETS=fuzz_text` runs just one.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= fuzz_load fuzz_edits fuzz_text
fuzz:
	@scripts/install-deps.sh fuzz
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_FUZZ=ON -DVANTREL_GUI=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target $(FUZZ_TARGETS)

fuzz-run: fuzz
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p build-fuzz/corpus/$$t; \
	  seeds=fuzz/seeds/$$t; [ $$t = fuzz_text ] || seeds="$$seeds $(CORPUS)"; \
	  echo "== $$t: $(FUZZ_SECONDS) s"; \
	  build-fuzz/fuzz/$$t build-fuzz/corpus/$$t $$seeds -max_total_time=$(FUZZ_SECONDS) \
	    -max_len=4096 -timeout=10 -artifact_prefix=build-fuzz/$$t- -print_final_stats=1 \
	    >build-fuzz/$$t.log 2>&1; rc=$$?; \
	  grep -E '^(Done|stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb))' build-fuzz/$$t.log; \
	  grep -E '^#[0-9]+[[:space:]]+DONE' build-fuzz/$$t.log | tail -n 1; \
	  if [ $$rc -ne 0 ]; then tail -n 60 build-fuzz/$$t.log; exit 1; fi; \
	done

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) build-bench build-asan build-fuzz build-coverage
