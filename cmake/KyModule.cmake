# Unity builds: every library and test program compiles its sources in
# batches of KY_UNITY_BATCH_SIZE files per compiler run, which saves parsing
# the same headers again for each file. A file-local name (static function,
# anonymous-namespace type, variable or constant, file-scope macro) therefore
# has to be unique within its library or test program; scripts/unity-names.py
# lists the ones that are not. A source that includes Xlib is compiled on its
# own: Xlib's macros (None, Bool, Status, ...) and types (Window) would leak
# into the files after it. GCC's -Wsubobject-linkage is meant for headers and
# takes every source of a batch for one, so it is off where batches are on
# (a test fixture in an anonymous namespace is the normal case).
function(ky_unity target)
  if(NOT KY_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KY_UNITY_BATCH_SIZE})
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  get_target_property(srcs ${target} SOURCES)
  foreach(src IN LISTS srcs)
    file(STRINGS ${src} xlib REGEX "^#include <X11/" LIMIT_COUNT 1)
    if(xlib)
      set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# One static library per source folder. Sources are every .cpp in the folder
# (sub-folders included), so adding a file needs no edit here.
#   ky_module(<target> DEPS <lower targets...>)
function(ky_module name)
  cmake_parse_arguments(M "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex IN LISTS M_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  if(NOT srcs)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${M_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  ky_unity(${name})
  if(KY_FUZZ AND KY_FUZZ_COVERAGE)
    target_compile_options(${name} PRIVATE ${KY_FUZZ_COVERAGE})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${M_DEPS})
endfunction()

# Compile options every test program shares with the precompiled header it
# reuses (GCC takes a precompiled header only where they match, and says so
# when it cannot). Test sources are compiled without optimisation in every
# build type: the code under test is in the libraries, which keep theirs,
# while optimising the test bodies' expanded assertions took about two
# fifths of the normal build (docs/measurements.md, "Build and CI cost").
function(ky_test_options target)
  ky_unity(${target})
  target_compile_options(${target} PRIVATE -Winvalid-pch -O0)
endfunction()

# The time-out of a test entry whose program has no figure of its own
# (tests/CMakeLists.txt sets the others): a hang fails in a minute, naming
# the entry, instead of holding CI.
set(KY_TEST_TIMEOUT 60 CACHE STRING "Seconds a test entry may run when its program has no time-out of its own")

# One test executable per source folder: tests/<folder>/*.cpp, built with the
# precompiled header of ky_test_pch (tests/CMakeLists.txt).
#   ky_test_folder(<folder> [SHARDS <n>] DEPS <targets...>)
# SHARDS fixes the number of shards (below) for a program whose cases weigh
# far more than its count of sources says.
function(ky_test_folder folder)
  cmake_parse_arguments(M "" "SHARDS" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  # The two-process sources run only outside the sanitizers, from a program
  # of their own (test_online_peers, tests/CMakeLists.txt): a sanitized tree
  # does not compile them.
  if(KY_SANITIZE OR KY_TSAN)
    list(FILTER srcs EXCLUDE REGEX "TwoProcessTest\\.cpp$")
  endif()
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" tname "test_${folder}")
  add_executable(${tname} ${srcs})
  ky_test_options(${tname})
  target_precompile_headers(${tname} REUSE_FROM ky_test_pch)
  target_link_libraries(${tname} PRIVATE ky_test_support ${M_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(KY_TEST_PER_CASE)
    gtest_discover_tests(${tname} DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES TIMEOUT 300)
    return()
  endif()
  list(LENGTH srcs nsrcs)
  # Sources that open windows on a private X server (Mesa's software GL
  # among them) run in a process of their own without the leak check: the
  # GL driver allocates from code it generates at run time, which no
  # suppression can name, and unloads itself before the check. The address
  # and undefined-behaviour checks stay on.
  set(gl_suites "")
  foreach(src IN LISTS srcs)
    file(STRINGS ${src} gl REGEX "^#include \"tests/support/harness/(glDisplay|glFrameTest|xvfbServer)\\.h\"" LIMIT_COUNT 1)
    if(gl)
      ky_test_suites(suites ${src})
      list(APPEND gl_suites ${suites})
    endif()
  endforeach()
  # A program sharded by hand holds the slowest cases: its processes start
  # first, so that none of them is left running alone at the end.
  set(cost ${nsrcs})
  if(M_SHARDS)
    set(cost 10000)
  endif()
  set(gl_filter "")
  foreach(suite IN LISTS gl_suites)
    list(APPEND gl_filter "${suite}.*" "*/${suite}.*" "${suite}/*")
  endforeach()
  list(JOIN gl_filter ":" gl_filter)
  set(plain_env "")
  if(gl_filter)
    add_test(NAME ${tname}.gl COMMAND ${tname} --gtest_filter=${gl_filter} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${tname}.gl PROPERTIES
      ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:fast_unwind_on_malloc=1:abort_on_error=1" COST ${cost} TIMEOUT ${KY_TEST_TIMEOUT})
    set(plain_env ";GTEST_FILTER=-${gl_filter}")
  endif()
  # Shards: the program runs as several processes, each taking every n-th
  # case (GoogleTest's own sharding), about one per KY_TEST_SHARD_SOURCES
  # sources. Starting a program costs more than most of its cases, above
  # all under the sanitizers, and a shard spreads a heavy suite's cases over
  # the cores; cases sharing a process must leave no global behind that
  # another case relies on. The larger programs start first.
  if(KY_TEST_SHARD_SOURCES GREATER 0)
    math(EXPR nshards "(${nsrcs} + ${KY_TEST_SHARD_SOURCES} - 1) / ${KY_TEST_SHARD_SOURCES}")
    if(M_SHARDS)
      set(nshards ${M_SHARDS})
    endif()
    foreach(i RANGE 1 ${nshards})
      math(EXPR idx "${i} - 1")
      add_test(NAME ${tname}.shard${i}of${nshards} COMMAND ${tname} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      set_tests_properties(${tname}.shard${i}of${nshards} PROPERTIES
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${nshards};GTEST_SHARD_INDEX=${idx}${plain_env}" COST ${cost} TIMEOUT ${KY_TEST_TIMEOUT})
    endforeach()
    return()
  endif()
  # One process per test suite (the cases of one fixture or TEST name), read
  # from the sources' TEST lines.
  set(all_suites "")
  foreach(src IN LISTS srcs)
    ky_test_suites(suites ${src})
    list(APPEND all_suites ${suites})
  endforeach()
  list(REMOVE_DUPLICATES all_suites)
  foreach(suite IN LISTS all_suites)
    if(suite IN_LIST gl_suites)
      continue()
    endif()
    add_test(NAME ${tname}.${suite} COMMAND ${tname} --gtest_filter=${suite}.*:*/${suite}.*:${suite}/*
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${tname}.${suite} PROPERTIES COST ${nsrcs} TIMEOUT ${KY_TEST_TIMEOUT})
  endforeach()
endfunction()

# The test suites of a source (the names of its TEST, TEST_F, TEST_P and
# TYPED_TEST lines).
function(ky_test_suites out src)
  set(suites "")
  file(STRINGS ${src} lines REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST)\\( *[A-Za-z0-9_]+ *,")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[A-Z_]+\\( *([A-Za-z0-9_]+).*" "\\1" suite "${line}")
    list(APPEND suites ${suite})
  endforeach()
  list(REMOVE_DUPLICATES suites)
  set(${out} ${suites} PARENT_SCOPE)
endfunction()
