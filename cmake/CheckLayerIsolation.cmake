# Shows that the build enforces the layers: with the include folders the archive layer is built
# with, a header of the layer itself compiles and a header of the collections above it is not
# found. Run with -DCOMPILER=<c++> -DLAYER_ROOT=<build>/layers -DWORK_DIR=<scratch folder>.
file(MAKE_DIRECTORY ${WORK_DIR})
set(flags -std=c++20 -fsyntax-only -I${LAYER_ROOT}/platform -I${LAYER_ROOT}/core
    -I${LAYER_ROOT}/archive)
foreach(case "down;zrutil/archive/AFilePath.h;0" "up;zrutil/collections/AStringArray.h;1")
  list(GET case 0 name)
  list(GET case 1 header)
  list(GET case 2 should_fail)
  file(WRITE ${WORK_DIR}/${name}.cpp "#include \"${header}\"\n")
  execute_process(COMMAND ${COMPILER} ${flags} ${WORK_DIR}/${name}.cpp
    RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(should_fail AND rc EQUAL 0)
    message(FATAL_ERROR "the archive layer could include ${header}, a header of a layer above")
  elseif(should_fail AND NOT err MATCHES "No such file")
    message(FATAL_ERROR "including ${header} failed for another reason:\n${err}")
  elseif(NOT should_fail AND NOT rc EQUAL 0)
    message(FATAL_ERROR "the archive layer cannot include its own ${header}:\n${err}")
  endif()
endforeach()
