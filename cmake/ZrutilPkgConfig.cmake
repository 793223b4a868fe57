# pkg-config files of the libraries, for build systems other than CMake: NAME.pc configured from
# cmake/NAME.pc.in and installed into LIBDIR/pkgconfig with the package COMPONENT. The prefix is
# found from the file's own folder, so that a tree installed elsewhere (cmake --install --prefix,
# an unpacked package) gives its own paths.
function(zrutil_install_pkgconfig name component)
  file(RELATIVE_PATH ZRUTIL_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig
       ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" ZRUTIL_PC_TO_PREFIX "${ZRUTIL_PC_TO_PREFIX}")
  if(ZRUTIL_PC_TO_PREFIX)
    set(ZRUTIL_PC_PREFIX "\${pcfiledir}/${ZRUTIL_PC_TO_PREFIX}")
  else()
    set(ZRUTIL_PC_PREFIX "\${pcfiledir}")
  endif()
  # Folders below the prefix, as the file names them.
  file(RELATIVE_PATH ZRUTIL_PC_LIBDIR ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_LIBDIR})
  file(RELATIVE_PATH ZRUTIL_PC_INCLUDEDIR ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${name}.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc
                 @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT ${component})
endfunction()
