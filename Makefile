# Two entry points for a fresh Debian machine:
#   make run   installs what is missing, builds in release mode, starts the game
#   make test  installs what is missing, builds, runs every test
# DATA=<folder> points the game at another data folder (default: the current one).
#
# The tests have one build, build/check: clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, the same tree holding the test programs and the
# fuzzing harnesses (the benchmarks, which no test runs, have their own tree:
# make bench). `make test` builds it and the release program,
# runs every test, replays every fuzzing harness over its seeds and failed
# inputs, starts the release program headless once and runs the two-process
# lockstep test on the release build.
# It also runs a ThreadSanitizer pass of three stage suites (make test-tsan-ci).
# Every test entry's time-out and every wait inside a test is multiplied by
# the time scale: KY_TEST_TIME_SCALE when set (a whole number from 1 to 50),
# else measured from the machine's load as the run starts
# (scripts/time-scale.sh: 1 on a quiet machine, 6 with five more runnable
# threads on every core). A CI on a machine shared with other work sets it.
#   make fuzz   fuzzes each harness for FUZZ_SECONDS (default 60), in a tree
#              of its own whose libraries carry libFuzzer's coverage (build/fuzz)
#   make bench  builds the benchmarks optimised as the release program is
#              (-O3, with line tables; build/bench) and runs them
#   make test-stress  builds the tests and runs the whole suite three times
#              in a row (STRESS_PASSES) while stress-ng keeps every core
#              busy (the time scale measured with it); stops at the first
#              failed pass
#   make test-tsan  builds the game test programs with ThreadSanitizer
#              (build/tsan) and runs the stage suites with the render side on
#              a thread of its own; make test (and CI) runs three of them
#              (make test-tsan-ci)
JOBS ?= $(shell nproc)
DATA ?= $(CURDIR)
FUZZ_SECONDS ?= 60
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: run test test-stages test-check-side test-release-side build-release-test test-only test-stress two-process test-tsan test-tsan-ci configure-tsan build-tsan bench deps build-release configure-check build-check configure-fuzz build-fuzz fuzz fuzz-regress smoke clean

deps:
	@scripts/install-deps.sh

RELEASE_CONFIGURE = cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKY_BUILD_TESTS=ON -DKY_BUILD_BENCH=OFF

build-release: deps
	$(RELEASE_CONFIGURE)
	cmake --build build/release -j $(JOBS) --target ky_game ky_lobby_service

# What `make test` takes from the release tree: the program (smoke), the
# lobby service and the two-process peers. It is built beside build/check
# at a lower priority (nice 10), so that it takes the cores the check build
# leaves idle while it waits on links and on its last batches.
build-release-test: deps
	$(RELEASE_CONFIGURE)
	nice -n 10 cmake --build build/release -j $(JOBS) --target ky_game ky_lobby_service test_online_peers

# The two-process lockstep test: two copies of test_online_peers (the online
# tests' two-process sources) play one stage against the lobby service
# program. Peers on a fixed step are too slow under the sanitizers, so it
# runs on the release build (in `make test`, beside the sanitized tests,
# which give way to it).
two-process: build-release
	cmake --build build/release -j $(JOBS) --target test_online_peers
	cd build/release && ctest --output-on-failure -R '^test_online\.TwoProcess$$'

run: build-release
	cd "$(DATA)" && "$(CURDIR)/build/release/ky_game"

configure-check: deps
	CC=clang CXX=clang++ cmake -S . -B build/check -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKY_SANITIZE=ON -DKY_FUZZ=ON -DKY_FUZZ_LIB_COVERAGE=OFF -DKY_BUILD_BENCH=OFF

build-check: configure-check
	cmake --build build/check -j $(JOBS)

# The tests alone, on what build-check built.
test-only:
	cd build/check && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

fuzz-regress: build-check
	fuzz/run.sh build/check 0

# The release program starts, runs 300 frames headless without data and ends.
# Its instance lock is its own (a runtime folder made for the run), so that a
# copy of the game running elsewhere on the machine does not stop it.
smoke: build-release
	cd build && run=$$(mktemp -d) && XDG_RUNTIME_DIR=$$run ./release/ky_game --headless --no-pacing --frames=300 \
	  --data=smoke-data; status=$$?; rm -rf "$$run"; exit $$status

# Each stage prints its wall and CPU time (scripts/stage.sh). The two trees
# build at the same time (build); then the release side (smoke, two-process,
# then the ThreadSanitizer pass) runs beside the sanitized side (tests,
# fuzz-regress) and prints its lines when both have ended (scripts/beside.sh).
# The two-process peers mostly wait on their fixed step and on each other, so
# they cost the tests little; the sanitized tests run at a lower priority
# (nice 10), so that the peers get a core as soon as they wake. The
# ThreadSanitizer pass starts only after the peers have ended, at the tests'
# priority: its build at nice 0 left the sanitized tests a tenth of each
# core, and a minute-long entry ran out of time.
STAGE = @scripts/stage.sh
SUBMAKE = $(MAKE) --no-print-directory
test: deps
	@KY_TEST_TIME_SCALE=$$(scripts/time-scale.sh --say) && export KY_TEST_TIME_SCALE && $(SUBMAKE) test-stages

test-stages:
	$(STAGE) configure $(SUBMAKE) configure-check
	$(STAGE) build $(SUBMAKE) -j 2 build-check build-release-test
	@scripts/beside.sh build/release-side.log "$(SUBMAKE) test-release-side" "$(SUBMAKE) test-check-side"

test-check-side:
	$(STAGE) tests nice -n 10 $(SUBMAKE) test-only
	$(STAGE) fuzz-regress fuzz/run.sh build/check 0

test-release-side:
	$(STAGE) smoke $(SUBMAKE) smoke
	$(STAGE) two-process $(SUBMAKE) two-process
	$(STAGE) tsan nice -n 10 $(SUBMAKE) test-tsan-ci

configure-fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKY_SANITIZE=ON -DKY_FUZZ=ON -DKY_BUILD_TESTS=OFF -DKY_BUILD_BENCH=OFF

build-fuzz: configure-fuzz
	cmake --build build/fuzz -j $(JOBS) --target fuzz_all

fuzz: build-fuzz
	fuzz/run.sh build/fuzz $(FUZZ_SECONDS)

STRESS_PASSES ?= 3
test-stress: build-check
	@scripts/install-deps.sh stress-ng
	JOBS=$(JOBS) scripts/test-stress.sh build/check $(STRESS_PASSES)

# The stage suites (the test programs of the game folders, whose stage
# fixtures run the render side on a thread of their own with
# KY_TEST_RENDER_THREAD=1) under ThreadSanitizer, clang at -O1 with line
# tables. Each shard runs to its end and prints every report; a shard that
# reported anything exits 66, so the run fails. Reports from inside the
# system's OpenGL and X libraries are suppressed (tests/tsan.supp).
TSAN_SUITES = test_game_objects test_game_manager test_game_player test_game_enemies test_game_gimmicks test_game_bosses
# CI's pass (make test's tsan stage): the three suites whose fixtures drive
# the part of the game that runs on both threads (the object and stage
# frames, their draw tasks and hooks, the render thread's executors and
# requests, the device and its test controls) with the fewest libraries to
# build; the heavier suites run in make test-tsan.
TSAN_CI_SUITES = test_game_objects test_game_manager test_game_player

configure-tsan: deps
	CC=clang CXX=clang++ cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		"-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG" \
		-DKY_TSAN=ON -DKY_BUILD_BENCH=OFF

build-tsan: configure-tsan
	cmake --build build/tsan -j $(JOBS) --target $(TSAN_SUITES)

test-tsan: build-tsan
	JOBS=$(JOBS) scripts/tsan-run.sh build/tsan $(TSAN_SUITES)

test-tsan-ci: configure-tsan
	cmake --build build/tsan -j $(JOBS) --target $(TSAN_CI_SUITES)
	JOBS=$(JOBS) scripts/tsan-run.sh build/tsan $(TSAN_CI_SUITES)

bench: deps
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKY_BUILD_TESTS=OFF -DKY_OBJ_SLOT_BITS=12 \
	  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O3 -g -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O3 -g -DNDEBUG"
	cmake --build build/bench -j $(JOBS)
	for b in build/bench/bench/bench_*; do "$$b"; done

clean:
	rm -rf build
