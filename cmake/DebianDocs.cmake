# Run by CPack after the install into its staging folder: adds the files every Debian package
# carries in doc/<package>/, the licence as "copyright" and a compressed changelog.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
file(GLOB_RECURSE docs LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/sparkfall")
foreach(dir IN LISTS docs)
  if(IS_DIRECTORY "${dir}")
    file(COPY_FILE "${CPACK_SPARKFALL_LICENSE}" "${dir}/copyright")
    execute_process(COMMAND gzip -9n -c "${CPACK_SPARKFALL_CHANGELOG}" OUTPUT_FILE "${dir}/changelog.gz"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
