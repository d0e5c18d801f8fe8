# What `cmake --install <build> --prefix P` puts into P: the program and
# orba-plot in P/bin; the README, read.me, the user guide and the notes and
# picture they name in P/share/doc/orba, with docs/ under it as in the source
# tree, so that the names and links in the texts hold there too.
include(GNUInstallDirs)

install(TARGETS orba RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# orba-plot is started by its first line from wherever it is installed: that
# line names the interpreter ORBA_PYTHON_EXECUTABLE (Debian's, which has matplotlib),
# not whichever python3 comes first on the PATH of the one who runs it.
set(orba_plot ${PROJECT_SOURCE_DIR}/scripts/orba-plot)
if(ORBA_PYTHON_EXECUTABLE)
  file(READ ${orba_plot} orba_plot_text)
  string(REGEX REPLACE "^#![^\n]*" "#!${ORBA_PYTHON_EXECUTABLE}" orba_plot_text "${orba_plot_text}")
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/install/orba-plot CONTENT "${orba_plot_text}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${orba_plot})
  set(orba_plot ${PROJECT_BINARY_DIR}/install/orba-plot)
endif()
install(PROGRAMS ${orba_plot} DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES README.md read.me DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES docs/user-guide.md docs/spar-proton-stopping.md docs/default-efficiency.png docs/python-ed-sweep.png
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
