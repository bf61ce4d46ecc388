# Two entry points for a fresh Debian machine:
#   make run   installs what is missing, builds in release mode, starts the game
#   make test  installs what is missing, builds, runs every test
# DATA=<folder> points the game at another data folder (default: the current one).
JOBS ?= $(shell nproc)
DATA ?= $(CURDIR)

.PHONY: run test test-sanitize bench deps build-release configure-debug build-debug configure-sanitize build-sanitize clean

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

bench: build-debug
	for b in build/debug/bench/bench_*; do "$$b"; done

clean:
	rm -rf build
