# The compiler, its warnings, hardening and sanitizers.

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR CMAKE_CXX_COMPILER_VERSION VERSION_LESS 19)
  message(FATAL_ERROR
    "This project needs Clang 19 or later, not ${CMAKE_CXX_COMPILER_ID} "
    "${CMAKE_CXX_COMPILER_VERSION}. (GCC 12 silently miscompiles temporaries inside co_await.) "
    "Run ./dev build, or cmake --preset release.")
endif()

set(CMAKE_CXX_STANDARD 23)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_SCAN_FOR_MODULES OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_COMPILE_WARNING_AS_ERROR ON)

add_compile_options(
  -Wall -Wextra -Wshadow -Wformat-security -Wimplicit-fallthrough
  -Wno-missing-designated-field-initializers
  $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>
  -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
add_link_options(-fuse-ld=mold)

find_program(CCACHE ccache)
if(CCACHE)
  # The sloppiness and the missing time stamp let ccache keep users of precompiled headers.
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_SLOPPINESS=pch_defines,time_macros ${CCACHE})
  add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()

set(SANITIZER "" CACHE STRING "asan, tsan, or empty for none")
option(FUZZ_COVERAGE "Instrument all code for libFuzzer" OFF)

if(SANITIZER)
  set(asan_flags -fsanitize=address,undefined -fno-sanitize-recover=all)
  set(tsan_flags -fsanitize=thread)
  add_compile_options(${${SANITIZER}_flags} -gline-tables-only -fno-omit-frame-pointer)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_link_options(${${SANITIZER}_flags})
else()
  add_compile_options(-fstack-protector-strong -fstack-clash-protection -fcf-protection)
  add_compile_definitions($<$<CONFIG:Release>:_FORTIFY_SOURCE=2>)
  add_link_options(LINKER:-z,relro,-z,now,--as-needed)
endif()

if(FUZZ_COVERAGE)
  add_compile_options(-O1 -fsanitize=fuzzer-no-link)
endif()
