# Checks the headers of the tree installed in PREFIX: every public header
# of the source tree is installed, no internal header is installed except those public ones
# include (ALLOWED_INTERNAL), and each installed public header compiles on its own with only the
# installed tree on the include path. The window layer's headers (zrutil/ui/, installed when
# WITH_UI is true) compile against the installed zrutil::ui target, which brings Qt's.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})

set(include_root ${PREFIX}/include)
file(GLOB_RECURSE installed RELATIVE ${include_root} ${include_root}/zrutil/*.h)
set(internal ${installed})
list(FILTER internal INCLUDE REGEX "/internal/")
list(SORT internal)
set(allowed ${ALLOWED_INTERNAL})
list(SORT allowed)
if(NOT internal STREQUAL allowed)
  message(FATAL_ERROR "installed internal headers: '${internal}'; expected only '${allowed}'")
endif()

set(public ${installed})
list(FILTER public EXCLUDE REGEX "/internal/")
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/zrutil/*.h)
list(FILTER sources EXCLUDE REGEX "/internal/")
if(NOT WITH_UI)
  list(FILTER sources EXCLUDE REGEX "^zrutil/ui/")
endif()
foreach(h ${sources})
  if(NOT h IN_LIST public)
    message(FATAL_ERROR "the public header ${h} is not installed")
  endif()
endforeach()

# One translation unit per public header, plus the program's main; the window layer's headers
# in a program of their own.
set(units ${WORK_DIR}/units)
set(ui_units ${WORK_DIR}/ui-units)
file(MAKE_DIRECTORY ${units} ${ui_units})
set(n 0)
foreach(h ${public})
  math(EXPR n "${n} + 1")
  if(h MATCHES "^zrutil/ui/")
    file(WRITE ${ui_units}/unit${n}.cpp "#include <${h}>\n")
  else()
    file(WRITE ${units}/unit${n}.cpp "#include <${h}>\n")
  endif()
endforeach()
file(WRITE ${units}/main.cpp "#include <zrutil/zrutil.h>\nint main() { return 0; }\n")
set(ui_option)
if(WITH_UI)
  file(WRITE ${ui_units}/main.cpp "#include <zrutil/ui/zrutil-ui.h>\nint main() { return 0; }\n")
  set(ui_option -DUI_UNITS_DIR=${ui_units})
endif()
message(STATUS "compiling ${n} public headers one by one")

execute_process(COMMAND ${CMAKE_COMMAND} -S ${PROJECT_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
  -DCMAKE_PREFIX_PATH=${PREFIX} -DUNITS_DIR=${units} ${ui_option} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring against the installed tree failed (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build -j2 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "a public header does not compile against the installed tree (${rc})")
endif()
