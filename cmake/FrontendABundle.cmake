# hl_frontenda_bundle(<bundle> <model> SOURCES ... [LIBS ...])
# A front-end-A (or, with LIBS hl::frontendb2, front-end-B2) print-data plug-in:
# PlugIns/HTMW/<bundle>.bundle/<bundle>.so with the model's generated resource pack
# (tools/htgen) copied into the bundle's Resources/. The copy is redone
# whenever the generator wrote the pack again.
function(hl_frontenda_bundle bundle model)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_LIBS)
    set(ARG_LIBS hl::frontenda)
  endif()
  hl_add_plugin(${bundle} FAMILY HTMW SOURCES ${ARG_SOURCES} LIBS ${ARG_LIBS})
  set(resources "${HL_TREE_DIR}/PlugIns/HTMW/${bundle}.bundle/Resources")
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${bundle}-resources.stamp")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${resources}"
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${HL_HT_RESOURCE_DIR_${model}}" "${resources}"
    COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
    DEPENDS "${HL_HT_RESOURCE_STAMP_${model}}"
    COMMENT "Installing the ${bundle} resources")
  add_custom_target(${bundle}_resources ALL DEPENDS "${stamp}")
  add_dependencies(${bundle}_resources hl_ht_resources_${model})
  add_dependencies(${bundle} ${bundle}_resources)
endfunction()
