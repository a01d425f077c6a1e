# hl_model_bundle(<bundle> <pack> ROW <row> PRINCIPAL <class> [MICROWEAVE] SOURCES ... LIBS ...)
# A print-data plug-in of one model: PlugIns/HTMW/<bundle>.bundle/<bundle>.so built from the
# model file (its generation's Bundle on HL_MODEL_ROW, the row <row>, with the principal class
# HL_PRINCIPAL_NAME, <class>) with the model pack <pack>'s generated resources (tools/htgen)
# copied into the bundle's Resources/, and with MICROWEAVE the microweave resource set written
# by tools/mwgen into Resources/MW (QM04HT, QM05HT). The copy is redone whenever a generator
# wrote its files again. LIBS names the generation's job road and engine; each bundle links its
# own copy.
function(hl_model_bundle bundle model)
  cmake_parse_arguments(ARG "MICROWEAVE" "ROW;PRINCIPAL" "SOURCES;LIBS" ${ARGN})
  set(resources "${HL_TREE_DIR}/PlugIns/HTMW/${bundle}.bundle/Resources")
  set(weave_copy "")
  set(weave_stamp "")
  if(ARG_MICROWEAVE)
    set(weave_copy
      COMMAND ${CMAKE_COMMAND} -E copy_directory "${HL_MW_RESOURCE_DIR}" "${resources}/MW")
    set(weave_stamp "${HL_MW_RESOURCE_DIR}/3000/1001.bin")
  endif()
  hl_add_plugin(${bundle} FAMILY HTMW SOURCES ${ARG_SOURCES} LIBS ${ARG_LIBS})
  target_compile_definitions(${bundle} PRIVATE HL_MODEL_ROW=${ARG_ROW}
    HL_PRINCIPAL_NAME="${ARG_PRINCIPAL}")
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${bundle}-resources.stamp")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${resources}"
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${HL_HT_RESOURCE_DIR_${model}}" "${resources}"
    ${weave_copy}
    COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
    DEPENDS "${HL_HT_RESOURCE_STAMP_${model}}" ${weave_stamp}
    COMMENT "Installing the ${bundle} resources")
  add_custom_target(${bundle}_resources ALL DEPENDS "${stamp}")
  add_dependencies(${bundle}_resources hl_ht_resources_${model})
  if(ARG_MICROWEAVE)
    add_dependencies(${bundle}_resources hl_mw_resources)
  endif()
  add_dependencies(${bundle} ${bundle}_resources)
endfunction()
