# Fails when a file of the library includes a header of a layer that its own layer does not
# declare it may see (each folder's CMakeLists.txt, cmake/ZrutilLayers.cmake), when a file under
# zrutil/<folder>/ is in no layer's list, or when the declared graph runs up.
# Run with -DSOURCE_DIR=<repository root>.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ZrutilLayers.cmake)
zrutil_read_layers(${SOURCE_DIR}/zrutil)
zrutil_unlisted_files(problems ${SOURCE_DIR}/zrutil)

# The layer of each declared file, by its path under zrutil/.
set(files "")
foreach(layer ${ZRUTIL_LAYERS})
  foreach(file ${ZRUTIL_LAYER_HEADERS_${layer}} ${ZRUTIL_LAYER_SOURCES_${layer}})
    file(RELATIVE_PATH rel ${SOURCE_DIR}/zrutil ${file})
    set(layer_of_${rel} ${layer})
    list(APPEND files ${rel})
  endforeach()
endforeach()

foreach(f ${files})
  set(layer ${layer_of_${f}})
  file(STRINGS ${SOURCE_DIR}/zrutil/${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]zrutil/")
  foreach(line ${includes})
    string(REGEX REPLACE ".*[\"<]zrutil/([^\">]+)[\">].*" "\\1" target "${line}")
    if(target STREQUAL "ZRVersion.h")
      continue()
    endif()
    if(NOT DEFINED layer_of_${target})
      list(APPEND problems "zrutil/${f} includes zrutil/${target}, which is in no layer")
      continue()
    endif()
    set(target_layer ${layer_of_${target}})
    if(NOT target_layer STREQUAL layer AND NOT target_layer IN_LIST ZRUTIL_LAYER_SEES_${layer})
      list(APPEND problems "zrutil/${f} (${layer}) includes zrutil/${target} (${target_layer}), "
                           "a layer that ${layer} does not declare it sees")
    endif()
  endforeach()
endforeach()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "includes against the declared layers:\n  ${text}")
endif()
list(LENGTH files count)
message(STATUS "${count} files, every include within the declared graph")
