# Builds kernel modules as shared objects that host/ loads.

set(module_folder ${CMAKE_CURRENT_BINARY_DIR}/modules)

# add_kernel_module(name SOURCES file... [INCLUDE folder...])
# The target is module_<name>. It is compiled in the kernel's dialect and sees no header of the
# system's. Other modules can link only to what it marks with EXPORT_SYMBOL.
function(add_kernel_module name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;INCLUDE")
  set(target module_${name})
  add_library(${target} MODULE ${arg_SOURCES})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${name} PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${module_folder})
  target_include_directories(${target} PRIVATE
    ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/host/include ${arg_INCLUDE})
  target_compile_options(${target} PRIVATE
    -std=gnu89 -nostdinc -ffreestanding -fno-strict-aliasing -Wno-unused-parameter
    -Wdeclaration-after-statement -Wmissing-prototypes -Wstrict-prototypes -Wundef -Wvla)

  set(exports "host_*;")
  foreach(source ${arg_SOURCES})
    file(STRINGS ${source} lines REGEX "^EXPORT_SYMBOL")
    string(REGEX REPLACE "EXPORT_SYMBOL\\(([A-Za-z0-9_]+)\\)[\\;]*" "\\1;" lines "${lines}")
    string(APPEND exports "${lines}")
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${arg_SOURCES})

  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.exports)
  file(CONFIGURE OUTPUT ${script} CONTENT "{ global: ${exports} local: *; };\n")
  target_link_options(${target} PRIVATE LINKER:--version-script=${script})
  set_target_properties(${target} PROPERTIES LINK_DEPENDS ${script})
endfunction()

# add_kbuild_folder(folder)
# Builds the module that the folder's Kbuild file describes, and installs the folder's sources.
function(add_kbuild_folder folder)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${folder}/Kbuild)
  file(READ ${folder}/Kbuild kbuild)
  string(REGEX MATCHALL "[a-z0-9_]+\\.o" sources "${kbuild}")
  list(TRANSFORM sources REPLACE "\\.o$" "")

  # The first object is the module; any others are its parts.
  list(POP_FRONT sources name)
  if(NOT sources)
    set(sources ${name})
  endif()
  list(TRANSFORM sources REPLACE ".+" "${folder}/\\0.c")
  add_kernel_module(${name} SOURCES ${sources})

  install(DIRECTORY ${folder} DESTINATION src/tirel-drivers
    FILES_MATCHING PATTERN Kbuild PATTERN *.c PATTERN *.h)
endfunction()
