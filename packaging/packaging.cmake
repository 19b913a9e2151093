# Installing Steptrace as a desktop program (cmake --install), and its Debian package (cpack).
include(GNUInstallDirs)

set(STEPTRACE_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})

# The window and every tool that this build makes. A new tool is one more name here; its man
# page, when it has one, is packaging/<name>.1.in.
set(STEPTRACE_PROGRAMS steptrace steptrace-sim steptrace-plot steptrace-convert)

set(steptrace_man_pages)
foreach(program IN LISTS STEPTRACE_PROGRAMS)
  if(NOT TARGET ${program})
    continue()
  endif()
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Qt's project setup gives programs a run path for libraries installed beside them; there
  # are none, every library comes from the system.
  set_target_properties(${program} PROPERTIES INSTALL_RPATH "")
  set(page_source ${STEPTRACE_PACKAGING_DIR}/${program}.1.in)
  if(EXISTS ${page_source})
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
    configure_file(${page_source} ${page} @ONLY)
    # Compressed as Debian keeps man pages, without a time stamp (-n).
    add_custom_command(OUTPUT ${page}.gz COMMAND gzip -9nkf ${page} DEPENDS ${page}
                       COMMENT "Compressing the man page of ${program}")
    list(APPEND steptrace_man_pages ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
add_custom_target(man_pages ALL DEPENDS ${steptrace_man_pages})

if(TARGET steptrace)
  install(FILES ${STEPTRACE_PACKAGING_DIR}/steptrace.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${STEPTRACE_PACKAGING_DIR}/steptrace.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  # The plot files' type (*.mind), which the desktop entry opens; shared-mime-info's trigger
  # adds it to the system's database when the package is installed.
  install(FILES ${STEPTRACE_PACKAGING_DIR}/steptrace-mime.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME steptrace.xml)
endif()

# The Debian package: the files above under /usr. dpkg-shlibdeps finds the run-time libraries
# (libqt6widgets6, libqt6gui6, libqt6core6, libstdc++6, libc6); Qt loads its platform plugins
# (xcb, offscreen) from qt6-qpa-plugins, which no library names.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME steptrace)
set(CPACK_PACKAGE_VENDOR "Steptrace")
set(CPACK_PACKAGE_CONTACT "Steptrace developers <steptrace@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "drives a two-axis stepper pen plotter through a PC parallel port")
set(CPACK_PACKAGE_DESCRIPTION
    "Steptrace loads plot files of relative moves and sends the steps to a small two-axis\n\
stepper-motor pen plotter on the parallel port, showing the status register live. Without a\n\
port it runs on a simulated plotter. steptrace-sim runs plot files without a window;\n\
steptrace-plot plots one from a terminal.")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libsystemd0")
# The window's font: Arial's widths, which its captions fit; RealtimeKit, which gives the
# schedule a real-time priority where the user is not root.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, rtkit")
include(CPack)
