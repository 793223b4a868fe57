# Runs Doxygen on DOXYFILE and fails when it warned: the warnings go to OUTPUT/warnings.log, which
# is printed. Doxygen itself exits 0 after warnings in older releases, so the log decides.
# Usage: cmake -DDOXYGEN=... -DDOXYFILE=... -DOUTPUT=... -P RunDoxygen.cmake
file(REMOVE_RECURSE ${OUTPUT}/html)
file(REMOVE ${OUTPUT}/warnings.log)
execute_process(COMMAND ${DOXYGEN} ${DOXYFILE} WORKING_DIRECTORY ${OUTPUT} RESULT_VARIABLE rc)
set(log "")
if(EXISTS ${OUTPUT}/warnings.log)
  file(READ ${OUTPUT}/warnings.log log)
endif()
if(NOT log STREQUAL "")
  string(REGEX MATCHALL "[^\n]*warning:" lines "${log}")
  list(LENGTH lines count)
  file(REMOVE ${OUTPUT}/html/index.html)
  message(FATAL_ERROR "${log}\nThe API reference has ${count} warning(s), listed above: "
    "document what they name (every public class, member and free function has a comment)")
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "Doxygen failed (${rc})")
endif()
