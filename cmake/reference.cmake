# The API reference (Doxygen): the installed headers (KVX_PUBLIC_HEADERS, the
# list cmake/install.cmake installs), their comments read through
# docs/reference/header-filter.awk, and the pages in docs/reference/.  The
# `reference` target writes build/docs/reference/html/index.html and fails
# on any undocumented public name.  Made only where doxygen is found.
find_package(Doxygen QUIET)
if(DOXYGEN_FOUND)
  set(KVX_REFERENCE_DIR ${CMAKE_BINARY_DIR}/docs/reference)
  set(KVX_REFERENCE_INPUT ${KVX_PUBLIC_HEADERS} ${PROJECT_SOURCE_DIR}/docs/reference/mainpage.md
      ${PROJECT_SOURCE_DIR}/docs/reference/window_system.md
      ${PROJECT_SOURCE_DIR}/docs/reference/namespaces.md)
  string(REPLACE ";" " " KVX_REFERENCE_INPUT "${KVX_REFERENCE_INPUT}")
  configure_file(${PROJECT_SOURCE_DIR}/docs/reference/Doxyfile.in ${KVX_REFERENCE_DIR}/Doxyfile @ONLY)
  add_custom_target(reference
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${KVX_REFERENCE_DIR}/html
    COMMAND Doxygen::doxygen ${KVX_REFERENCE_DIR}/Doxyfile
    COMMAND ${CMAKE_COMMAND} -E echo "Reference: ${KVX_REFERENCE_DIR}/html/index.html"
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "Writing the API reference"
    VERBATIM)
endif()
