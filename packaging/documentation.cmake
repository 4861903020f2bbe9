# Runs in CPack, between staging the components and packing them: gives each package Debian's
# changelog and compresses its manual pages, as Debian's policy asks. The install tree keeps plain
# pages, which groff and the tests read.

function(compress file)
  execute_process(COMMAND gzip --best --no-name --force ${file} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

foreach(component ${CPACK_COMPONENTS_ALL})
  string(TOUPPER ${component} name)
  set(root ${CPACK_TEMPORARY_DIRECTORY}/${component}${CPACK_PACKAGING_INSTALL_PREFIX})

  set(doc ${root}/share/doc/${CPACK_DEBIAN_${name}_PACKAGE_NAME})
  file(COPY ${CMAKE_CURRENT_LIST_DIR}/changelog DESTINATION ${doc})
  compress(${doc}/changelog)

  file(GLOB pages ${root}/share/man/man?/*.[1-9])
  foreach(page ${pages})
    compress(${page})
  endforeach()
endforeach()
