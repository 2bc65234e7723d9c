# Read by cpack before each package it makes. An archive's menu entry and
# manual page are written for the prefix it is meant to be unpacked into
# (cmake/install-entry.cmake), not for the folder cpack stages it in.
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(ENV{VERDALO_PREFIX} "${CPACK_VERDALO_ARCHIVE_PREFIX}")
else()
  unset(ENV{VERDALO_PREFIX})
endif()

# The Windows setup, verdalo-VERSION-win64-setup.exe: verdalo.exe and its tree
# images in Program Files\Verdalo, a Start-menu shortcut that starts the
# program in that folder, where its images are, an entry in the installed
# programs with version, publisher and icon, and an uninstaller. The zip's
# note says how to use and remove the zip, so only the zip has it.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
  set(CPACK_MONOLITHIC_INSTALL ON)
  list(SUBLIST CPACK_INSTALL_CMAKE_PROJECTS 0 2 CPACK_INSTALL_CMAKE_PROJECTS)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS Unspecified /)
  # A 64-bit setup for a 64-bit program; Debian's makensis has its stubs.
  set(CPACK_NSIS_DEFINES "Target amd64-unicode")
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
  set(CPACK_PACKAGE_INSTALL_DIRECTORY Verdalo)
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Verdalo)
  set(CPACK_NSIS_PACKAGE_NAME Verdalo)
  set(CPACK_NSIS_DISPLAY_NAME Verdalo)
  set(CPACK_NSIS_MUI_ICON "${CPACK_VERDALO_SOURCE}/package/verdalo.ico")
  set(CPACK_NSIS_MUI_UNIICON "${CPACK_VERDALO_SOURCE}/package/verdalo.ico")
  set(CPACK_NSIS_INSTALLED_ICON_NAME verdalo.exe)
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
  # NSIS gives a shortcut the output folder of the moment as its start folder.
  set(CPACK_NSIS_CREATE_ICONS_EXTRA [[
  SetOutPath "$INSTDIR"
  CreateShortCut "$SMPROGRAMS\$STARTMENU_FOLDER\Verdalo.lnk" "$INSTDIR\verdalo.exe"]])
  set(CPACK_NSIS_DELETE_ICONS_EXTRA [[
  Delete "$SMPROGRAMS\$MUI_TEMP\Verdalo.lnk"]])
endif()
