# Configures, builds and runs a small program (SOURCE_DIR, whose executable is PROGRAM,
# "consumer" unless given) against the tree installed in PREFIX. The program runs with a
# registry of its own in the scratch folder WORK_DIR, never the user's. COMPILERS (optional,
# C++ compilers separated by commas) builds and runs the program once with each; without it the
# default compiler builds it once. CONFIGURE_ARGS (optional, separated by commas) are passed to
# the configuration. RUN_ENV (optional, VAR=VALUE separated by commas) is added to the
# program's environment.
if(NOT PROGRAM)
  set(PROGRAM consumer)
endif()
file(REMOVE_RECURSE ${WORK_DIR})
if(NOT COMPILERS)
  set(COMPILERS default)
endif()
string(REPLACE "," ";" COMPILERS "${COMPILERS}")
string(REPLACE "," ";" CONFIGURE_ARGS "${CONFIGURE_ARGS}")
string(REPLACE "," ";" RUN_ENV "${RUN_ENV}")
foreach(compiler IN LISTS COMPILERS)
  get_filename_component(tag ${compiler} NAME)
  set(build ${WORK_DIR}/build-${tag})
  set(choose)
  if(NOT compiler STREQUAL "default")
    set(choose -DCMAKE_CXX_COMPILER=${compiler})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${PREFIX} ${choose} ${CONFIGURE_ARGS} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "configuring ${PROGRAM} (${tag}) against the installed tree failed (${rc})")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "building ${PROGRAM} (${tag}) failed (${rc})")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ZRUTIL_USER_REGISTRY=${WORK_DIR}/registry.sqlite ${RUN_ENV}
      ${build}/${PROGRAM}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  message(STATUS "${PROGRAM} (${tag}) printed: ${out}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} (${tag}) failed (${rc})")
  endif()
endforeach()
