# Fuzzing needs clang. The libraries (ky_module) carry libFuzzer's coverage
# instrumentation without its main, the harness programs link the fuzzer
# itself (fuzz/CMakeLists.txt), and both sanitizers are on everywhere. Test
# programs, their fixture writers and the benchmarks take no coverage
# instrumentation: the same tree serves the sanitized tests, which would only
# run slower with it.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "KY_FUZZ needs clang (CC=clang CXX=clang++)")
endif()
add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
add_link_options(-fsanitize=address,undefined)
set(KY_FUZZ_COVERAGE -fsanitize=fuzzer-no-link)
