# The layer of the folder being configured: its first path component below the source root,
# which must be one of ZP_LAYERS.
function(zp_current_layer out_index out_name)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" top "${rel}")
  list(FIND ZP_LAYERS "${top}" index)
  if(index EQUAL -1)
    message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR} is not in a layer of ZP_LAYERS")
  endif()
  set(${out_index} ${index} PARENT_SCOPE)
  set(${out_name} ${top} PARENT_SCOPE)
endfunction()

# Records the layer of library `name` and refuses a link to one of our libraries that is not in
# its own layer or one below. Layers are configured lowest first, so a library of a layer above
# does not exist yet when a lower one names it.
function(zp_check_layer_links name)
  zp_current_layer(index layer)
  set_target_properties(${name} PROPERTIES ZP_LAYER_INDEX ${index})
  foreach(lib ${ARGN})
    if(NOT lib MATCHES "^zp_")
      continue()
    endif()
    if(NOT TARGET ${lib})
      message(FATAL_ERROR "${name} (layer ${layer}) links ${lib}, which is not in a layer below it")
    endif()
    get_target_property(lib_index ${lib} ZP_LAYER_INDEX)
    if(lib_index STREQUAL "lib_index-NOTFOUND" OR lib_index GREATER index)
      message(FATAL_ERROR "${name} (layer ${layer}) links ${lib}, which is not in a layer below it")
    endif()
  endforeach()
endfunction()
