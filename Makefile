# Two entry points for a fresh Debian machine:
#   make run   installs what is missing, builds in release mode, starts the game
#   make test  installs what is missing, builds, runs every test
# DATA=<folder> points the game at another data folder (default: the current one).
#   make test-tsan  builds the tests with ThreadSanitizer (build/tsan) and runs the
#              stage suites with the render side on a thread of its own (not in CI)
#   make fuzz  builds the fuzzing harnesses with clang (build/fuzz) and runs each
#              for FUZZ_SECONDS (default 60); make fuzz-regress runs each once
#              over its seeds and its failed inputs
JOBS ?= $(shell nproc)
DATA ?= $(CURDIR)
FUZZ_SECONDS ?= 60

.PHONY: run test test-sanitize test-tsan configure-tsan build-tsan bench deps build-release configure-debug build-debug configure-sanitize build-sanitize build-fuzz fuzz fuzz-regress clean

deps:
	@scripts/install-deps.sh

build-release: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKY_BUILD_TESTS=OFF -DKY_BUILD_BENCH=OFF
	cmake --build build/release -j $(JOBS) --target ky_game

run: build-release
	cd "$(DATA)" && "$(CURDIR)/build/release/ky_game"

configure-debug: deps
	cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build-debug: configure-debug
	cmake --build build/debug -j $(JOBS)

test: build-debug
	cd build/debug && ctest --output-on-failure -j $(JOBS)

configure-sanitize: deps
	cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKY_SANITIZE=ON -DKY_BUILD_BENCH=OFF

build-sanitize: configure-sanitize
	cmake --build build/sanitize -j $(JOBS)

test-sanitize: build-sanitize
	cd build/sanitize && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(JOBS)

# The stage suites (the test programs of the game folders, whose stage
# fixtures run the render side on a thread of their own with
# KY_TEST_RENDER_THREAD=1) under ThreadSanitizer: any race report fails the
# run; reports from inside Mesa are suppressed (tests/tsan.supp).
TSAN_SUITES = test_game_objects test_game_manager test_game_player test_game_enemies test_game_gimmicks test_game_bosses

configure-tsan: deps
	cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKY_TSAN=ON -DKY_BUILD_BENCH=OFF

build-tsan: configure-tsan
	cmake --build build/tsan -j $(JOBS) --target $(TSAN_SUITES)

test-tsan: build-tsan
	cd build/tsan && KY_TEST_RENDER_THREAD=1 \
		TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp" \
		ctest --output-on-failure -j $(JOBS) -R '^($(shell echo $(TSAN_SUITES) | tr ' ' '|'))\.'

# Libraries with the fuzzer's coverage instrumentation and both sanitizers,
# tests off; only the harnesses, their seed writer and what they link.
build-fuzz:
	@scripts/install-deps.sh fuzz
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKY_FUZZ=ON \
		-DKY_BUILD_TESTS=OFF -DKY_BUILD_BENCH=OFF
	cmake --build build/fuzz -j $(JOBS) --target fuzz_all

fuzz: build-fuzz
	fuzz/run.sh build/fuzz $(FUZZ_SECONDS)

fuzz-regress: build-fuzz
	fuzz/run.sh build/fuzz 0

bench: build-debug
	for b in build/debug/bench/bench_*; do "$$b"; done

clean:
	rm -rf build
