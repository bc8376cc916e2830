# Where `cmake --install` puts the programs, their manual pages and the documentation,
# and the Debian package that CPack builds from the same rules.
include(GNUInstallDirs)

install(TARGETS tornavex-editor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET tornavex-puzzles)
    install(TARGETS tornavex-puzzles RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # Where bash-completion looks for a command's completion when it is first completed.
    install(FILES packaging/tornavex-puzzles.bash-completion
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tornavex-puzzles)
endif()

# Manual pages and the changelog go out compressed, without a time stamp, so that the
# same sources give the same bytes.
set(packaging_compressed)
# A page added later is picked up by the next build: the folder's time changes with it.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man)
foreach(page tornavex-editor.1 tornavex-puzzles.1)
    if(EXISTS ${PROJECT_SOURCE_DIR}/man/${page})
        set(source ${PROJECT_SOURCE_DIR}/man/${page})
        set(compressed ${PROJECT_BINARY_DIR}/man/${page}.gz)
        add_custom_command(OUTPUT ${compressed}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
            COMMAND gzip -9nc ${source} > ${compressed}
            DEPENDS ${source} VERBATIM)
        list(APPEND packaging_compressed ${compressed})
        install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
endforeach()
set(changelog ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog}
    COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(compressed_docs ALL DEPENDS ${packaging_compressed} ${changelog})

install(FILES README.md packaging/copyright ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README links these and shows the pictures by their places beside it, so they go
# into the same folder.
install(FILES docs/companion.md docs/development.md docs/performance.md docs/terminals.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(FILES docs/images/main-menu.svg docs/images/viewer.svg DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs/images)

# The Debian package: `cmake --workflow --preset package` configures, builds and packs it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tornavex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "TORNAVEX editor maintainers <tornavex@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "puzzle editor for the TORNAVEX word-puzzle game")
# One paragraph below the summary, which CPack puts first, each line indented.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A full-screen, keyboard-driven editor for an 80x25 colour text screen in a"
    "terminal. It adds, finds, edits, pages through and deletes the puzzles of"
    "the game's puzzle file TORNAVEX.DAT and resets its champion list CHAMP.DAT,"
    "both in the directory it is started in.")
if(TARGET tornavex-puzzles)
    string(APPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION
        "\nA companion command does the same work on the puzzle file from the"
        "\ncommand line, for scripts and bulk changes.")
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Directories that the install makes on its way are 0755, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)

# The installed tree, and the installed editor on a terminal through tmux.
if(BUILD_TESTING AND Python3_Interpreter_FOUND AND TMUX_PROGRAM)
    set(install_test_options)
    if(TARGET tornavex-puzzles)
        set(install_test_options --with-tool)
    endif()
    add_test(NAME install
        COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tests/e2e/install_test.py
                ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION} ${install_test_options})
    set_tests_properties(install PROPERTIES TIMEOUT 120 ENVIRONMENT PYTHONDONTWRITEBYTECODE=1)
endif()
