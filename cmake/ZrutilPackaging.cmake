# Debian packages of the build, made by CPack (cpack -G DEB; scripts/make-debs.sh builds and
# checks them). One package per install component:
#   runtime     libzrutil0        the library (SONAME libzrutil.so.0)
#   dev         libzrutil-dev     core headers, the .so link, the CMake package, zrutil.pc
#   tool        zrutil            the tool, its manual page and bash completion
#   ui_runtime  libzrutil-ui0     the window library and zrutil-gallery
#   ui_dev      libzrutil-ui-dev  ui headers, its .so link, CMake targets, zrutil-ui.pc
#   doc         libzrutil-doc     the API reference in HTML (with ZRUTIL_BUILD_DOCS)
# Dependencies on other distributions' libraries come from dpkg-shlibdeps, except for the
# libraries the library opens by soname on first use (zrutil/CMakeLists.txt), which it cannot
# see: the runtime package depends on the packages that ship those, found below. Those between
# these packages name the exact version, as split packages of one source do.
set(ZRUTIL_PACKAGE_MAINTAINER "ZRUTIL maintainers <maintainers@users.noreply.c-seed-c56ac68a.example>"
    CACHE STRING "The Maintainer field of the Debian packages")

set(ZRUTIL_PACKAGES runtime:libzrutil0 dev:libzrutil-dev)
if(ZRUTIL_BUILD_TOOLS)
  list(APPEND ZRUTIL_PACKAGES tool:zrutil)
endif()
if(ZRUTIL_BUILD_UI)
  list(APPEND ZRUTIL_PACKAGES ui_runtime:libzrutil-ui0 ui_dev:libzrutil-ui-dev)
endif()
if(ZRUTIL_BUILD_DOCS)
  list(APPEND ZRUTIL_PACKAGES doc:libzrutil-doc)
endif()

# Every package carries /usr/share/doc/PACKAGE/copyright and changelog.gz, as Debian requires.
string(TIMESTAMP ZRUTIL_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog
               @ONLY)
execute_process(COMMAND gzip -9n -c ${PROJECT_BINARY_DIR}/debian/changelog
  OUTPUT_FILE ${PROJECT_BINARY_DIR}/debian/changelog.gz RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip of the package changelog failed (${rc})")
endif()
set(CPACK_COMPONENTS_ALL "")
foreach(entry ${ZRUTIL_PACKAGES})
  string(REPLACE ":" ";" entry ${entry})
  list(GET entry 0 component)
  list(GET entry 1 package)
  list(APPEND CPACK_COMPONENTS_ALL ${component})
  string(TOUPPER ${component} COMPONENT)
  set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_NAME ${package})
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_PACKAGE_NAME zrutil)
set(CPACK_PACKAGE_VENDOR "the ZRUTIL developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ZRUTIL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZRUTIL_PACKAGE_MAINTAINER})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The synopsis of each package is the first line of its description.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Our own libraries, found in the build tree when dpkg-shlibdeps looks at the tool and the ui.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# The library packages declare their libraries (DEBIAN/shlibs: "libzrutil 0 libzrutil0 (>= 0.1.0)")
# and update the loader's cache through the ldconfig trigger.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
set(CPACK_DEBIAN_UI_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(ZRUTIL_ABOUT
    "ZRUTIL is the foundation library of sign-making and large-format printing
applications: strings, persistent objects and their tagged binary archive,
files and paths, a settings registry kept in SQLite, collections, geometry,
a calculator with units, transfer curves, Blowfish and MD5, a scanner of
PostScript DSC comments and small file formats.")

# The package of each library opened at run time: dpkg -S of its real file (tried also without
# or with /usr, for systems that list their libraries under /lib), without the ":arch" suffix.
# CPack adds dpkg-shlibdeps' result to these.
find_program(ZRUTIL_DPKG dpkg)
mark_as_advanced(ZRUTIL_DPKG)
if(ZRUTIL_DPKG)
  get_property(opened_files GLOBAL PROPERTY ZRUTIL_OPENED_LIBRARY_FILES)
  set(opened_packages "")
  foreach(file ${opened_files})
    string(REGEX REPLACE "^/usr/" "/" other ${file})
    if(other STREQUAL file)
      set(other /usr${file})
    endif()
    set(package "")
    foreach(path ${file} ${other})
      execute_process(COMMAND ${ZRUTIL_DPKG} -S ${path} OUTPUT_VARIABLE owner RESULT_VARIABLE rc
        ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(rc EQUAL 0 AND owner MATCHES "^([^:, ]+)")
        set(package ${CMAKE_MATCH_1})
        break()
      endif()
    endforeach()
    if(package)
      list(APPEND opened_packages ${package})
    else()
      message(WARNING "No installed package ships ${file}: the libzrutil0 package will not "
        "depend on it, though the library opens it at run time")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES opened_packages)
  list(JOIN opened_packages ", " CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS)
endif()

set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "foundation library of sign-making and large-format printing applications
${ZRUTIL_ABOUT}
.
This package holds the shared library.")

set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_DEBIAN_DEV_DESCRIPTION
    "foundation library of sign-making applications - development files
${ZRUTIL_ABOUT}
.
This package holds the headers, the CMake package (find_package(zrutil)) and
the pkg-config file (zrutil.pc).")

set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_TOOL_DEPENDS runtime)
set(CPACK_DEBIAN_TOOL_DESCRIPTION
    "command-line tool of the ZRUTIL foundation library
${ZRUTIL_ABOUT}
.
This package holds the zrutil tool: it walks stored archives and settings,
reads DSC comments, evaluates expressions and curves, computes digests, and
sends files to output devices as the print server does.")

set(CPACK_DEBIAN_UI_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_UI_RUNTIME_DEPENDS runtime)
set(CPACK_DEBIAN_UI_RUNTIME_DESCRIPTION
    "window layer of the ZRUTIL foundation library, on Qt 6 Widgets
${ZRUTIL_ABOUT}
.
This package holds the window library (message boxes, dialogs, numeric fields
and progress on Qt 6 Widgets) and zrutil-gallery, which shows them.")

set(CPACK_DEBIAN_UI_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_UI_DEV_DEPENDS ui_runtime dev)
# Its headers include Qt's, which the distribution's Qt development package holds.
set(CPACK_DEBIAN_UI_DEV_PACKAGE_DEPENDS qt6-base-dev)
set(CPACK_DEBIAN_UI_DEV_DESCRIPTION
    "window layer of the ZRUTIL foundation library - development files
${ZRUTIL_ABOUT}
.
This package holds the window layer's headers, its CMake targets
(find_package(zrutil COMPONENTS ui)) and the pkg-config file (zrutil-ui.pc).")

set(CPACK_DEBIAN_DOC_PACKAGE_SECTION doc)
set(CPACK_DEBIAN_DOC_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DOC_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_DOC_DESCRIPTION
    "foundation library of sign-making applications - API reference
${ZRUTIL_ABOUT}
.
This package holds the API reference in HTML, made by Doxygen from the
headers: the classes and functions of every layer, and a host program to
start from. Open /usr/share/doc/libzrutil-doc/html/index.html.")

include(CPack)
