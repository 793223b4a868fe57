# The library's layers: one folder of zrutil/ each, lowest first. Each folder's CMakeLists.txt
# declares its layer, as Abseil's folders declare their targets:
#
#   zrutil_layer(curves SEES geometry platform HEADERS KXSpline.h ... SOURCES KXSpline.cpp ...)
#
# SEES names every layer whose headers the layer may include (what those headers include too, so
# the list is whole, not only the nearest); paths are relative to the folder. Each layer is
# compiled seeing only its own headers and those of the layers it names, so an include of any
# other layer fails the build; a file that no folder lists fails the configure; the CTest check
# Layers.IncludesRunDown names every include outside the declared graph. A layer names only
# layers before it here, so the graph has no circle.
set(ZRUTIL_LAYERS platform core archive collections settings persist geometry curves security
    docscan runtime comm host ui)

# zrutil_layer(<name> [SEES <layer>...] [HEADERS <file>...] [SOURCES <file>...]): records a
# folder's declaration in the caller's scope: ZRUTIL_LAYER_SEES_<name>, and the files with
# absolute paths in ZRUTIL_LAYER_HEADERS_<name> and ZRUTIL_LAYER_SOURCES_<name>.
macro(zrutil_layer name)
  cmake_parse_arguments(_zrutil_layer "" "" "SEES;HEADERS;SOURCES" ${ARGN})
  set(ZRUTIL_LAYER_SEES_${name} ${_zrutil_layer_SEES})
  set(ZRUTIL_LAYER_HEADERS_${name} "")
  set(ZRUTIL_LAYER_SOURCES_${name} "")
  foreach(_zrutil_file ${_zrutil_layer_HEADERS})
    list(APPEND ZRUTIL_LAYER_HEADERS_${name} ${CMAKE_CURRENT_LIST_DIR}/${_zrutil_file})
  endforeach()
  foreach(_zrutil_file ${_zrutil_layer_SOURCES})
    list(APPEND ZRUTIL_LAYER_SOURCES_${name} ${CMAKE_CURRENT_LIST_DIR}/${_zrutil_file})
  endforeach()
endmacro()

# zrutil_read_layers(<the zrutil/ folder>): reads every folder's declaration (the window layer's
# without the rest of its build) and checks the graph: each layer names only layers before it.
macro(zrutil_read_layers zrutil_dir)
  set(ZRUTIL_LAYER_SCAN ON)
  set(_zrutil_before "")
  foreach(_zrutil_layer ${ZRUTIL_LAYERS})
    include(${zrutil_dir}/${_zrutil_layer}/CMakeLists.txt)
    foreach(_zrutil_seen ${ZRUTIL_LAYER_SEES_${_zrutil_layer}})
      if(NOT _zrutil_seen IN_LIST _zrutil_before)
        message(FATAL_ERROR "layer ${_zrutil_layer} may see ${_zrutil_seen}, which is not a layer "
                            "below it (cmake/ZrutilLayers.cmake lists them lowest first)")
      endif()
    endforeach()
    list(APPEND _zrutil_before ${_zrutil_layer})
  endforeach()
  unset(ZRUTIL_LAYER_SCAN)
endmacro()

# zrutil_unlisted_files(<out> <the zrutil/ folder>): the files under zrutil/<folder>/ that no
# declaration lists, and the declared files that do not exist (after zrutil_read_layers). In a
# build, a file added or removed under a folder makes it configure again.
function(zrutil_unlisted_files out zrutil_dir)
  set(again CONFIGURE_DEPENDS)
  if(CMAKE_SCRIPT_MODE_FILE)
    set(again "")
  endif()
  file(GLOB_RECURSE present ${again} ${zrutil_dir}/*/*.h ${zrutil_dir}/*/*.cpp)
  set(declared "")
  foreach(layer ${ZRUTIL_LAYERS})
    list(APPEND declared ${ZRUTIL_LAYER_HEADERS_${layer}} ${ZRUTIL_LAYER_SOURCES_${layer}})
  endforeach()
  set(problems "")
  foreach(file ${present})
    if(NOT file IN_LIST declared)
      file(RELATIVE_PATH rel ${zrutil_dir} ${file})
      list(APPEND problems "zrutil/${rel} is in no layer: list it in its folder's CMakeLists.txt")
    endif()
  endforeach()
  foreach(file ${declared})
    if(NOT EXISTS ${file})
      file(RELATIVE_PATH rel ${zrutil_dir} ${file})
      list(APPEND problems "zrutil/${rel} is listed but does not exist")
    endif()
  endforeach()
  set(${out} ${problems} PARENT_SCOPE)
endfunction()
