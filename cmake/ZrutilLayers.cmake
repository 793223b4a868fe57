# The library's layers, lowest first. An include runs down or sideways, never up: each layer is
# built as an object library that sees only its own headers and those of the layers below it.
#
# ZRUTIL_LAYER_<name> lists what belongs to a layer, relative to zrutil/: a name ending in "/" is
# a whole folder (sub-folders included), any other name is one file stem (its .h and .cpp). A file
# belongs to the first layer, in ZRUTIL_LAYERS order, that names it.
set(ZRUTIL_LAYERS platform core archive collections settings geometry curves security docscan
    runtime comm host ui)

# Framework and OS substitutes: the only code that calls the OS, iconv, SQLite and libgsf.
set(ZRUTIL_LAYER_platform platform/)
# Root object, exceptions, pools, locale switchers, strings, and the message boxes that the
# archive and the path listing use to ask the user.
set(ZRUTIL_LAYER_core core/)
# The archive and its format and reader, files of every kind, paths.
set(ZRUTIL_LAYER_archive archive/)
set(ZRUTIL_LAYER_collections collections/)
# Settings, the library's class factory, and what paths add on top of collections. persist/ holds
# only the former include paths of the archive's and the settings' headers, for hosts.
set(ZRUTIL_LAYER_settings settings/ persist/)
set(ZRUTIL_LAYER_geometry geometry/)
set(ZRUTIL_LAYER_curves curves/)
set(ZRUTIL_LAYER_security security/)
set(ZRUTIL_LAYER_docscan docscan/)
set(ZRUTIL_LAYER_runtime runtime/)
set(ZRUTIL_LAYER_comm comm/)
set(ZRUTIL_LAYER_host host/)
# The window layer: a library of its own (libzrutil-ui, zrutil/ui/CMakeLists.txt) on Qt, never
# part of libzrutil. It may include every layer; no layer of the core includes it.
set(ZRUTIL_LAYER_ui ui/)

# zrutil_layer_of(<out> <path relative to zrutil/>): the layer's name, or "" when none names it.
function(zrutil_layer_of out rel)
  string(REGEX REPLACE "\\.[^./]*$" "" stem "${rel}")
  foreach(layer ${ZRUTIL_LAYERS})
    foreach(entry ${ZRUTIL_LAYER_${layer}})
      if(entry MATCHES "/$")
        string(FIND "${rel}" "${entry}" pos)
        if(pos EQUAL 0)
          set(${out} ${layer} PARENT_SCOPE)
          return()
        endif()
      elseif(stem STREQUAL entry)
        set(${out} ${layer} PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()
