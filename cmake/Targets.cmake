# How a product declares its libraries, its programs, the texts they embed and its message template.

# Everything that the sandbox installs or runs. Fixtures add their own tools to it.
add_custom_target(sandbox_contents)

# Lets `target` include the headers under the current folder by their path from the repository's
# root. The root itself is on no include path: each target gets a private tree with one link in it,
# so an include that goes against the layers does not compile.
function(expose_headers target scope)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(tree ${PROJECT_BINARY_DIR}/include/${target})
  get_filename_component(parent ${tree}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${tree}/${folder} SYMBOLIC)
  target_include_directories(${target} ${scope} ${tree})
endfunction()

# add_layer(name [SOURCES file...] [PUBLIC library...] [PRIVATE library...])
# A static library of the current folder; without sources, its headers alone.
function(add_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;PUBLIC;PRIVATE")
  if(arg_SOURCES)
    add_library(${name} STATIC ${arg_SOURCES})
    target_link_libraries(${name} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
    expose_headers(${name} PUBLIC)
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${arg_PUBLIC})
    expose_headers(${name} INTERFACE)
  endif()
endfunction()

# add_binary(name folder SOURCES file... [LIBRARIES library...])
# An executable in build/<preset>/<folder>/.
function(add_binary name folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SOURCES;LIBRARIES")
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} $<$<BOOL:${SANITIZER}>:sanitizer_options>)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${folder})
  expose_headers(${name} PRIVATE)
endfunction()

# add_program(name DESTINATION folder SOURCES file... [LIBRARIES library...])
# A program that we ship: built into bin/, installed into DESTINATION.
function(add_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESTINATION" "SOURCES;LIBRARIES")
  add_binary(${name} bin SOURCES ${arg_SOURCES} LIBRARIES ${arg_LIBRARIES})
  add_dependencies(sandbox_contents ${name})
  install(TARGETS ${name} DESTINATION ${arg_DESTINATION})
endfunction()

# embed_text(target file...)
# Lets the target's sources include "<file's name>.inc", the file's text as a string literal.
function(embed_text target)
  foreach(file ${ARGN})
    file(READ ${file} text)
    cmake_path(GET file FILENAME name)
    file(CONFIGURE OUTPUT embedded/${name}.inc CONTENT [[R"embedded(@text@)embedded"]] @ONLY)
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARGN})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/embedded)
endfunction()

# add_message_template(domain FOLDERS folder... KEYWORDS keyword...)
# Extracts <domain>.pot from the sources under FOLDERS at build time, and installs it.
function(add_message_template domain)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FOLDERS;KEYWORDS")
  set(sources)
  foreach(folder ${arg_FOLDERS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
      ${folder}/*.cpp ${folder}/*.h)
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "(^|/)(tests|bench|fuzz)/")
  list(TRANSFORM arg_KEYWORDS PREPEND --keyword=)

  set(template ${CMAKE_CURRENT_BINARY_DIR}/${domain}.pot)
  add_custom_command(OUTPUT ${template}
    COMMAND xgettext --language=C++ --from-code=UTF-8 --add-comments=TRANSLATORS --force-po
      --package-name=${domain} --package-version=${PROJECT_VERSION}
      --keyword ${arg_KEYWORDS} --output=${template} ${sources}
    DEPENDS ${sources} WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    COMMENT "Extracting ${domain}.pot" VERBATIM)
  add_custom_target(${domain}-template ALL DEPENDS ${template})
  add_dependencies(sandbox_contents ${domain}-template)
  install(FILES ${template} DESTINATION ${CMAKE_INSTALL_DATADIR}/${domain})
endfunction()
