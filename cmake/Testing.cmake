# How a product declares its tests, benchmarks and fuzz targets. testing/README.md has the tour.
#
# Common arguments:
#   SANDBOX          run inside a sandbox of its own
#   WITH fixture...  the same, with these files of testing/sandbox/fixtures/
#   SANITIZERS s...  CI also runs the test under these presets (asan, tsan)

enable_testing()
find_package(GTest REQUIRED)
add_custom_target(benchmarks)
add_custom_target(fuzzers)

# Sets `launcher` to what goes before a test's command, from the caller's SANDBOX and WITH.
macro(choose_launcher)
  set(launcher)
  if(arg_SANDBOX OR arg_WITH)
    list(JOIN arg_WITH , fixtures)
    set(launcher
      ${PROJECT_SOURCE_DIR}/testing/sandbox/enter --build ${PROJECT_BINARY_DIR} --with=${fixtures})
  endif()
endmacro()

# add_unit_test(name SOURCES file... [LIBRARIES library...] [SANDBOX] [WITH ...] [SANITIZERS ...])
# One GoogleTest program, in build/<preset>/tests/. It always runs under asan too.
function(add_unit_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "SANDBOX" "" "SOURCES;LIBRARIES;WITH;SANITIZERS")
  set(labels unit asan ${arg_SANITIZERS})
  add_binary(${name} tests
    SOURCES ${arg_SOURCES} LIBRARIES ${arg_LIBRARIES} GTest::gmock GTest::gtest_main)
  if(SANITIZER AND NOT SANITIZER IN_LIST labels)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  choose_launcher()
  add_test(NAME ${name} COMMAND ${launcher} $<TARGET_FILE:${name}> --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES
    LABELS "${labels}" TIMEOUT 600 FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\];YOU HAVE .* DISABLED")
endfunction()

# add_system_test(name FILE test.py [WITH ...] [SANITIZERS ...])
# One pytest file that drives the installed programs, in a sandbox of its own.
function(add_system_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FILE" "WITH;SANITIZERS")
  set(arg_SANDBOX ON)
  choose_launcher()
  file(RELATIVE_PATH test ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${arg_FILE})
  add_test(NAME ${name} COMMAND ${launcher} /usr/bin/python3 -m pytest ${test})
  set_tests_properties(${name} PROPERTIES LABELS "system;${arg_SANITIZERS}" TIMEOUT 600)
endfunction()

# add_benchmark(name SOURCES file... [LIBRARIES library...] [SANDBOX] [WITH ...])
# add_benchmark(name FILE script.py [WITH ...])
# A program, with its own main, that measures and reports through testing/bench/bench.h; or a
# Python script that drives the installed programs in a sandbox and prints the same lines.
function(add_benchmark name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "SANDBOX" "FILE" "SOURCES;LIBRARIES;WITH")
  if(arg_FILE)
    set(arg_SANDBOX ON)
    file(RELATIVE_PATH script ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${arg_FILE})
    set(command /usr/bin/python3 ${script})
  else()
    add_binary(${name} bench SOURCES ${arg_SOURCES} LIBRARIES ${arg_LIBRARIES} bench)
    add_dependencies(benchmarks ${name})
    if(SANITIZER)
      set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
    set(command $<TARGET_FILE:${name}>)
  endif()
  choose_launcher()
  add_test(NAME ${name} CONFIGURATIONS bench COMMAND ${launcher} ${command})
  set_tests_properties(${name} PROPERTIES LABELS bench)
endfunction()

# add_fuzzer(name SOURCES file... [LIBRARIES library...] [SEEDS folder] [DICTIONARY file]
#            [DEPENDS target...])
# A libFuzzer target. Under asan it is also a test, which makes a short fixed run from the seeds.
# DICTIONARY lists tokens that mutations insert whole. DEPENDS names the targets that generate
# seeds.
function(add_fuzzer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SEEDS;DICTIONARY" "SOURCES;LIBRARIES;DEPENDS")
  if(NOT SANITIZER STREQUAL "asan")
    return()
  endif()
  add_binary(${name} fuzz SOURCES ${arg_SOURCES} LIBRARIES ${arg_LIBRARIES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers ${name})
  if(arg_DEPENDS)
    add_dependencies(${name} ${arg_DEPENDS})
  endif()
  if(arg_SEEDS)
    cmake_path(ABSOLUTE_PATH arg_SEEDS)
  endif()

  # New inputs go to the first folder, and crashing ones beside it: never into the source tree.
  set(corpus ${PROJECT_BINARY_DIR}/fuzz/${name}.corpus)
  file(MAKE_DIRECTORY ${corpus})
  set(command $<TARGET_FILE:${name}> ${corpus} ${arg_SEEDS} -artifact_prefix=${corpus}- -timeout=25)
  if(arg_DICTIONARY)
    cmake_path(ABSOLUTE_PATH arg_DICTIONARY)
    list(APPEND command -dict=${arg_DICTIONARY})
  endif()
  if(FUZZ_COVERAGE)
    add_test(NAME ${name} CONFIGURATIONS fuzz
      COMMAND sh -c [[exec "$@" -max_total_time="$FUZZ_SECONDS"]] sh ${command})
    set_tests_properties(${name} PROPERTIES LABELS fuzz)
  else()
    add_test(NAME ${name} COMMAND ${command} -seed=1 -runs=1000)
    set_tests_properties(${name} PROPERTIES LABELS asan TIMEOUT 600)
  endif()
endfunction()
