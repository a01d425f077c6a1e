# hl_model_bundle(<bundle> <pack> ROW <row> PRINCIPAL <class> SOURCES ... LIBS ...)
# A print-data plug-in of one model: PlugIns/HTMW/<bundle>.bundle/<bundle>.so built from the
# model file (its generation's Bundle on HL_MODEL_ROW, the row <row>, with the principal class
# HL_PRINCIPAL_NAME, <class>) with the model pack <pack>'s generated resources (tools/htgen)
# copied into the bundle's Resources/. The copy is redone whenever the generator wrote the pack
# again. LIBS names the generation's job road and engine; each bundle links its own copy.
function(hl_model_bundle bundle model)
  cmake_parse_arguments(ARG "" "ROW;PRINCIPAL" "SOURCES;LIBS" ${ARGN})
  hl_add_plugin(${bundle} FAMILY HTMW SOURCES ${ARG_SOURCES} LIBS ${ARG_LIBS})
  target_compile_definitions(${bundle} PRIVATE HL_MODEL_ROW=${ARG_ROW}
    HL_PRINCIPAL_NAME="${ARG_PRINCIPAL}")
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

# hl_frontendb_bundle(<bundle> ROW <row> PRINCIPAL <class> SOURCES ...)
# A front-end-B print-data plug-in on QM04's resources: PlugIns/HTMW/<bundle>.bundle/<bundle>.so
# with the microweave resource set written by tools/mwgen (Resources/MW) and QM04's halftone
# pack and nozzle-check pattern written by tools/htgen (Resources/HT/PK, HT/MK, the
# monochrome-photo set HT/MO, NozzlePattern.prn). The copy is redone whenever a generator wrote its files again.
# The model file, ROW and PRINCIPAL as hl_model_bundle's.
function(hl_frontendb_bundle bundle)
  cmake_parse_arguments(ARG "" "ROW;PRINCIPAL" "SOURCES" ${ARGN})
  hl_add_plugin(${bundle} FAMILY HTMW SOURCES ${ARG_SOURCES} LIBS hl::frontendb)
  target_compile_definitions(${bundle} PRIVATE HL_MODEL_ROW=${ARG_ROW}
    HL_PRINCIPAL_NAME="${ARG_PRINCIPAL}")
  set(resources "${HL_TREE_DIR}/PlugIns/HTMW/${bundle}.bundle/Resources")
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${bundle}-resources.stamp")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${resources}"
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${HL_HT_RESOURCE_DIR}" "${resources}"
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${HL_MW_RESOURCE_DIR}" "${resources}/MW"
    COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
    DEPENDS "${HL_HT_RESOURCE_DIR}/HT/PK/Pyr000.bin" "${HL_MW_RESOURCE_DIR}/3000/1001.bin"
    COMMENT "Installing the ${bundle} resources")
  add_custom_target(${bundle}_resources ALL DEPENDS "${stamp}")
  add_dependencies(${bundle}_resources hl_mw_resources hl_ht_resources)
  add_dependencies(${bundle} ${bundle}_resources)
endfunction()
