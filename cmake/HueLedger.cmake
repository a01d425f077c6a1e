# Helpers shared by every CMakeLists of the project.

# hl_add_test(<name> LABEL <unit|integration|ui> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable per library, registered with CTest; ui tests run offscreen.
function(hl_add_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} hl::testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  if(HL_SANITIZE)
    target_sources(${name} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/sanitizer/SanitizerDefaults.cpp")
  endif()
  set(props LABELS ${ARG_LABEL})
  if(ARG_LABEL STREQUAL "ui")
    # Screens and dialogs run without a display.
    list(APPEND props ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  endif()
  # Parameterised cases are named by their suffix, not by a dump of the parameter bytes.
  gtest_discover_tests(${name} NO_PRETTY_VALUES
    PROPERTIES ${props}
    DISCOVERY_TIMEOUT 60)
endfunction()

# hl_add_plugin(<Name> FAMILY <HTMW|Spectrophotometer|Printer> SOURCES <files...>
#               [LIBS <targets...>] [OUTPUT_DIR <plug-ins folder>])
# Builds a plug-in bundle: <dir>/<FAMILY>/<Name>.bundle/<Name>.so, hidden visibility.
function(hl_add_plugin name)
  cmake_parse_arguments(ARG "" "FAMILY;OUTPUT_DIR" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_OUTPUT_DIR)
    set(ARG_OUTPUT_DIR "${HL_TREE_DIR}/PlugIns")
    # The plug-ins of the application tree (tests that run the whole tree depend on them).
    set_property(GLOBAL APPEND PROPERTY HL_TREE_PLUGINS ${name})
  endif()
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    OUTPUT_NAME "${name}"
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY "${ARG_OUTPUT_DIR}/${ARG_FAMILY}/${name}.bundle")
  target_link_libraries(${name} PRIVATE hl::interfaces ${ARG_LIBS})
  # Symbols of the static libraries linked in stay private to the plug-in, so each
  # plug-in keeps its own copy of shared code and exports only its principal class.
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL)
  if(NOT HL_SANITIZE AND NOT HL_FUZZ)
    # Sanitizer runtimes live in the executable, so only plain builds can insist
    # that a plug-in resolves every symbol itself.
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# hl_include_root(<target> <folder> [AS <name>])
# Gives <target> an include root that holds only <folder> of the source tree, so that its users
# write "<folder>/Header.h" (or "<name>/Header.h" with AS) and see nothing else of the tree (a
# plug-in that links the foundation cannot reach the application's headers by accident). <folder>
# may also be one header that a family's libraries share, included as "<name>" (a test-support
# header that its users include without a folder is such a root). Every library and program of
# the project gets its include roots this way: a library hands them to its users, a program
# keeps them to itself.
function(hl_include_root target folder)
  cmake_parse_arguments(ARG "" "AS" "" ${ARGN})
  set(name "${folder}")
  if(ARG_AS)
    set(name "${ARG_AS}")
  endif()
  set(root "${CMAKE_BINARY_DIR}/include-roots/${folder}")
  get_filename_component(parent "${root}/${name}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${root}/${name}" SYMBOLIC)
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${root}")
  elseif(kind STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE "${root}")
  else()
    target_include_directories(${target} PUBLIC "${root}")
  endif()
endfunction()

# hl_check_generation_folders()
# The print-data folders (printdata/<folder>/) come in three kinds. The shared folders are the job
# road (road/) and the common layer (common/); the core folders are the engines and generators
# any generation may build on (engine-b, rcg, ubec, microweave, bandweave, halftone-tool); every
# other folder but models/ is a generation folder: it holds only what differs per generation (its
# engine, its writer and its tables). The generation folders are found, not listed, so a new one
# is checked from its first file. This check fails the configure, naming each file and line, when
#  - a source of one generation folder includes a header of another generation's folder (what two
#    generations share lives on the job road);
#  - a source of a shared or core folder includes a header of any generation folder (what lies
#    below the generations names none of them);
#  - a source of models/ includes headers of two generation folders (a bundle assembles one
#    generation's job).
# Every folder is searched, not only the files of a target: the check also
# sees a file nobody has added to one yet.
function(hl_check_generation_folders)
  set(shared road common)
  set(core engine-b rcg ubec microweave bandweave halftone-tool)
  set(printdata "${PROJECT_SOURCE_DIR}/printdata")
  file(GLOB entries LIST_DIRECTORIES true RELATIVE "${printdata}" "${printdata}/*")
  set(generations "")
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY "${printdata}/${entry}" AND NOT entry IN_LIST shared
       AND NOT entry IN_LIST core AND NOT entry STREQUAL "models")
      list(APPEND generations "${entry}")
    endif()
  endforeach()
  if(NOT generations)
    return()
  endif()
  list(JOIN generations "|" any)
  # Escape the regular-expression characters a folder name may hold.
  string(REGEX REPLACE "([.+])" "\\\\\\1" any "${any}")
  set(crossing "")
  set(below "")
  set(mixed "")
  foreach(folder IN LISTS entries)
    set(root "${printdata}/${folder}")
    if(NOT IS_DIRECTORY "${root}")
      continue()
    endif()
    file(GLOB_RECURSE sources "${root}/*.h" "${root}/*.hpp" "${root}/*.cpp" "${root}/*.inc")
    foreach(source IN LISTS sources)
      file(READ "${source}" text)
      string(REGEX MATCHALL "#[ \t]*include[ \t]*[\"<](${any})/[^\">\n]*[\">]" includes
        "${text}")
      if(NOT includes)
        continue()
      endif()
      file(RELATIVE_PATH name "${PROJECT_SOURCE_DIR}" "${source}")
      set(named "")
      set(lines "")
      foreach(include IN LISTS includes)
        string(REGEX MATCH "[\"<]([^/]+)/" ignored "${include}")
        set(generation "${CMAKE_MATCH_1}")
        if(generation STREQUAL folder)
          continue()
        endif()
        string(FIND "${text}" "${include}" at)
        string(SUBSTRING "${text}" 0 ${at} before)
        string(REGEX MATCHALL "\n" breaks "${before}")
        list(LENGTH breaks line)
        math(EXPR line "${line} + 1")
        set(refusal "\n  ${name}:${line}: ${include}")
        if(folder IN_LIST generations)
          string(APPEND crossing "${refusal}")
        elseif(folder STREQUAL "models")
          list(APPEND named "${generation}")
          string(APPEND lines "${refusal}")
        else()
          string(APPEND below "${refusal}")
        endif()
      endforeach()
      list(REMOVE_DUPLICATES named)
      list(LENGTH named count)
      if(count GREATER 1)
        string(APPEND mixed "${lines}")
      endif()
    endforeach()
  endforeach()
  set(message "")
  if(crossing)
    string(APPEND message "\nA print-data generation folder includes another generation's "
      "folder (move what they share to printdata/road/):${crossing}")
  endif()
  if(below)
    string(APPEND message "\nA shared or core print-data folder includes a generation folder "
      "(what lies below the generations names none of them):${below}")
  endif()
  if(mixed)
    string(APPEND message "\nA model's file includes two generations' folders (a bundle "
      "assembles one generation's job):${mixed}")
  endif()
  if(message)
    string(STRIP "${message}" message)
    message(FATAL_ERROR "${message}")
  endif()
endfunction()
