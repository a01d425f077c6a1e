# The install target and the Debian package (scripts/package).
#
# `cmake --install build --prefix P` (DESTDIR honoured) lays out:
#   P/lib/hueledger/               the application tree as built (bin/, PlugIns/, Frameworks/,
#                                  Resources/ with the uninstaller's application folder); the
#                                  application and its plug-ins find each other relative to their
#                                  own location, so the tree keeps its layout and can be moved
#   P/bin/hueledger                a relative link to lib/hueledger/bin/hueledger
#   P/bin/hl-printers              the printer list
#   P/share/applications/hueledger.desktop, P/share/icons/hicolor/<n>x<n>/apps/hueledger.png,
#   P/share/metainfo/com.miral.HueLedger.metainfo.xml, P/share/man/man1/*.1.gz,
#   P/share/doc/hueledger/         copyright and changelog
#   P/lib/udev/rules.d/60-hueledger.rules   device access for the user at the seat
# Not installed: the printer simulator and the simulated set-up of scripts/run (the instruments'
# demonstration mode, the fast clock, build/run-data), which are for trying a build.
# `--strip` (and the package) strips every program and library of the tree.

set(HL_INSTALL_TREE "lib/hueledger")
set(HL_INSTALL_FILES_DIR "${CMAKE_BINARY_DIR}/install-files")

# The icon at the icon theme's sizes, drawn by hl-picgen.
set(HL_ICON_THEME_DIR "${HL_INSTALL_FILES_DIR}/icons/hicolor")
set(HL_THEME_ICONS)
foreach(size 16 22 24 32 48 64 128 256)
  list(APPEND HL_THEME_ICONS "${HL_ICON_THEME_DIR}/${size}x${size}/apps/hueledger.png")
endforeach()
add_custom_command(OUTPUT ${HL_THEME_ICONS}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
    $<TARGET_FILE:hl-picgen> --icons "${HL_ICON_THEME_DIR}"
  DEPENDS hl-picgen
  COMMENT "Drawing the application icon at the icon theme's sizes" VERBATIM)

# The manual pages, the AppStream metadata and the package's changelog carry the version and
# release date of the top-level CMakeLists.txt. Manual pages and the changelog are compressed
# as Debian wants them (gzip -n: no time stamp, so the same input gives the same file).
execute_process(COMMAND date -u -R -d "${HL_RELEASE_DATE} 12:00"
  OUTPUT_VARIABLE HL_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE date_status)
if(NOT date_status EQUAL 0)
  message(FATAL_ERROR "HL_RELEASE_DATE is not a date: ${HL_RELEASE_DATE}")
endif()
set(HL_PACKAGE_MAINTAINER "HueLedger developers <hueledger@miral.example>" CACHE STRING
  "The Maintainer field of the Debian package")
set(HL_SCREENSHOT_URL "https://hueledger.miral.example/screenshots/home-screen.png" CACHE STRING
  "The web address of the home screen's screenshot (docs/home-screen.png) for AppStream")
set(HL_SCREENSHOT_WIDTH 696)
set(HL_SCREENSHOT_HEIGHT 528)
configure_file("${PROJECT_SOURCE_DIR}/resources/desktop/com.miral.HueLedger.metainfo.xml.in"
  "${HL_INSTALL_FILES_DIR}/metainfo/com.miral.HueLedger.metainfo.xml" @ONLY)
set(HL_COMPRESSED_FILES)
foreach(page hueledger hl-printers)
  configure_file("${PROJECT_SOURCE_DIR}/resources/man/${page}.1.in"
    "${HL_INSTALL_FILES_DIR}/man/${page}.1" @ONLY)
  list(APPEND HL_COMPRESSED_FILES "${HL_INSTALL_FILES_DIR}/man/${page}.1")
endforeach()
configure_file("${PROJECT_SOURCE_DIR}/resources/package/changelog.in"
  "${HL_INSTALL_FILES_DIR}/doc/changelog" @ONLY)
list(APPEND HL_COMPRESSED_FILES "${HL_INSTALL_FILES_DIR}/doc/changelog")
set(HL_COMPRESSED_OUTPUTS)
foreach(file IN LISTS HL_COMPRESSED_FILES)
  add_custom_command(OUTPUT "${file}.gz"
    COMMAND gzip -9nkf "${file}"
    DEPENDS "${file}" VERBATIM)
  list(APPEND HL_COMPRESSED_OUTPUTS "${file}.gz")
endforeach()
add_custom_target(hl_install_files ALL DEPENDS ${HL_THEME_ICONS} ${HL_COMPRESSED_OUTPUTS})
add_dependencies(application hl_install_files)

# Files 0644 and folders 0755 whatever the build's umask gave them; only the programs (bin/ and
# the uninstaller application's) are executable, the plug-ins and frameworks are loaded.
set(HL_PROGRAM_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)
install(DIRECTORY "${HL_TREE_DIR}/" DESTINATION "${HL_INSTALL_TREE}"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  DIRECTORY_PERMISSIONS ${HL_PROGRAM_PERMISSIONS}
  PATTERN ".stamp" EXCLUDE
  REGEX "/bin/[^/]+$" PERMISSIONS ${HL_PROGRAM_PERMISSIONS}
  REGEX "/MIRAL HueLedger Uninstaller[.]app/[^/]+$" PERMISSIONS ${HL_PROGRAM_PERMISSIONS})
# The uninstaller application learns from this marker that the package manager owns the
# program files (only the installed tree has it).
file(WRITE "${HL_INSTALL_FILES_DIR}/Installed.ini" "Package=hueledger\n")
install(FILES "${HL_INSTALL_FILES_DIR}/Installed.ini"
  DESTINATION "${HL_INSTALL_TREE}/Resources/MIRAL HueLedger Uninstaller.app")
install(TARGETS hl-printers RUNTIME DESTINATION bin)
install(CODE "
  set(tree \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${HL_INSTALL_TREE}\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/hueledger\")
  file(CREATE_LINK \"../${HL_INSTALL_TREE}/bin/hueledger\"
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/hueledger\" SYMBOLIC)
  # The tree is copied as built: its programs and libraries are stripped here (install(TARGETS)
  # strips only its own targets), as Debian's tools strip them.
  if(CMAKE_INSTALL_DO_STRIP)
    file(GLOB_RECURSE files LIST_DIRECTORIES false \"\${tree}/*\")
    foreach(file IN LISTS files)
      if(IS_SYMLINK \"\${file}\")
        continue()
      endif()
      file(READ \"\${file}\" magic LIMIT 4 HEX)
      if(magic STREQUAL \"7f454c46\")
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
          --remove-section=.note --strip-unneeded \"\${file}\" RESULT_VARIABLE stripped)
        if(NOT stripped EQUAL 0)
          message(FATAL_ERROR \"Cannot strip \${file}\")
        endif()
      endif()
    endforeach()
  endif()
")
install(FILES "${PROJECT_SOURCE_DIR}/resources/desktop/hueledger.desktop"
  DESTINATION share/applications)
foreach(icon IN LISTS HL_THEME_ICONS)
  file(RELATIVE_PATH relative "${HL_ICON_THEME_DIR}" "${icon}")
  get_filename_component(folder "${relative}" DIRECTORY)
  install(FILES "${icon}" DESTINATION "share/icons/hicolor/${folder}")
endforeach()
install(FILES "${HL_INSTALL_FILES_DIR}/metainfo/com.miral.HueLedger.metainfo.xml"
  DESTINATION share/metainfo)
install(FILES "${HL_INSTALL_FILES_DIR}/man/hueledger.1.gz" "${HL_INSTALL_FILES_DIR}/man/hl-printers.1.gz"
  DESTINATION share/man/man1)
install(FILES "${PROJECT_SOURCE_DIR}/resources/package/copyright"
  "${HL_INSTALL_FILES_DIR}/doc/changelog.gz" DESTINATION share/doc/hueledger)
install(FILES "${PROJECT_SOURCE_DIR}/resources/package/lintian-overrides"
  DESTINATION share/lintian/overrides RENAME hueledger)
# Under the package's /usr prefix: /usr/lib/udev/rules.d, which udev reads.
install(FILES "${PROJECT_SOURCE_DIR}/resources/udev/60-hueledger.rules"
  DESTINATION lib/udev/rules.d)

# The Debian package: CPack's DEB generator over the install target, with the dependencies that
# dpkg-shlibdeps computes from the binaries and the Qt plug-ins the application loads at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hueledger)
set(CPACK_PACKAGE_VENDOR MIRAL)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${HL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "colour calibration of MIRAL inkjet printers")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "HueLedger prints a calibration chart on a MIRAL inkjet printer, measures it
with a spectrophotometer or reads a file of measurements, computes a
calibration table per ink and keeps the calibration records of every
printer, with the settings through which the printer driver applies them.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# GaugeLib, which the iCColor plug-in links, is the tree's own library.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "usr/${HL_INSTALL_TREE}/Frameworks")
# The X11 platform plug-in and the TIFF reader for the pictures of the tree's resources.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/resources/package/postinst"
  "${PROJECT_SOURCE_DIR}/resources/package/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_OUTPUT_FILE_PREFIX "${CMAKE_BINARY_DIR}/package")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
include(CPack)
