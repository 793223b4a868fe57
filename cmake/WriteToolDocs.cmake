# Writes the tool's manual page (OUT_DIR/man/zrutil.1 and, compressed as Debian installs manual
# pages, zrutil.1.gz) and its bash completion (OUT_DIR/completion/zrutil) with the tool TOOL.
file(MAKE_DIRECTORY ${OUT_DIR}/man ${OUT_DIR}/completion)
foreach(what man:man/zrutil.1 completion:completion/zrutil)
  string(REPLACE ":" ";" parts ${what})
  list(GET parts 0 option)
  list(GET parts 1 file)
  execute_process(COMMAND ${TOOL} help --${option} OUTPUT_FILE ${OUT_DIR}/${file}
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${TOOL} help --${option} failed (${rc})")
  endif()
endforeach()
# -n: no name or time stamp in the header, so that the same page gives the same bytes.
execute_process(COMMAND gzip -9n -c ${OUT_DIR}/man/zrutil.1 OUTPUT_FILE ${OUT_DIR}/man/zrutil.1.gz
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip of the manual page failed (${rc})")
endif()
