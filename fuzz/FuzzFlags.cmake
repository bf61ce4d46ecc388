# Fuzzing needs clang. The harness programs link the fuzzer itself
# (fuzz/CMakeLists.txt) and both sanitizers are on everywhere. With
# KY_FUZZ_LIB_COVERAGE the libraries (ky_module) also carry libFuzzer's
# coverage instrumentation without its main, which is what lets the fuzzer
# find its way into the readers: `make fuzz` builds its own tree that way
# (build/fuzz). The tests' tree (build/check) leaves it out: a call on every
# comparison slows the library code the tests run, and the regression run
# over the harnesses' seeds and failed inputs needs no coverage. Test
# programs, their fixture writers and the benchmarks never take it.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "KY_FUZZ needs clang (CC=clang CXX=clang++)")
endif()
add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
add_link_options(-fsanitize=address,undefined)
option(KY_FUZZ_LIB_COVERAGE "Instrument the libraries for coverage-guided fuzzing" ON)
set(KY_FUZZ_COVERAGE "")
if(KY_FUZZ_LIB_COVERAGE)
  set(KY_FUZZ_COVERAGE -fsanitize=fuzzer-no-link)
endif()
