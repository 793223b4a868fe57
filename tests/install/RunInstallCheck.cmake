# Installs the built library into a scratch prefix, then configures, builds and runs a small
# program against it (SOURCE_DIR, whose executable is PROGRAM, "consumer" unless given). The
# program runs with a registry of its own in the scratch folder, never the user's.
if(NOT PROGRAM)
  set(PROGRAM consumer)
endif()
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix
  RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
  -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring ${PROGRAM} against the installed tree failed (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building ${PROGRAM} failed (${rc})")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ZRUTIL_USER_REGISTRY=${WORK_DIR}/registry.sqlite
    ${WORK_DIR}/build/${PROGRAM}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out)
message(STATUS "${PROGRAM} printed: ${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed (${rc})")
endif()
