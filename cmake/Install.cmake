# Installation: the programs and the engine side by side in lib/reelwright/ with the Templates/
# and Resource/ folders beside them (the way they sit in build/bin), launchers in bin/, and the
# desktop entry and icons in share/.
set(REELWRIGHT_INSTALL_DIR lib/reelwright)

set(installed_targets mervane framefeed reelwright-cli enc dec)
if(REELWRIGHT_APP)
  list(PREPEND installed_targets reelwright)
endif()
install(TARGETS ${installed_targets}
  RUNTIME DESTINATION ${REELWRIGHT_INSTALL_DIR}
  LIBRARY DESTINATION ${REELWRIGHT_INSTALL_DIR})
install(DIRECTORY ${REELWRIGHT_BIN_DIR}/Templates ${REELWRIGHT_BIN_DIR}/Resource
  DESTINATION ${REELWRIGHT_INSTALL_DIR})

# Relative links, so the installed tree can move; the programs find their folder through
# /proc/self/exe, which names the link's target.
foreach(program reelwright reelwright-cli)
  if(program STREQUAL "reelwright" AND NOT REELWRIGHT_APP)
    continue()
  endif()
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${program}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(REMOVE \"\${link}\")
    file(CREATE_LINK \"../${REELWRIGHT_INSTALL_DIR}/${program}\" \"\${link}\" SYMBOLIC)
    message(STATUS \"Installing: \${link} -> ../${REELWRIGHT_INSTALL_DIR}/${program}\")
  ")
endforeach()

if(REELWRIGHT_APP)
  install(FILES ${CMAKE_SOURCE_DIR}/app/resource/reelwright.desktop DESTINATION share/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/app/resource/svg/reelwright.svg
    DESTINATION share/icons/hicolor/scalable/apps)
  install(FILES ${CMAKE_BINARY_DIR}/share/reelwright-256.png
    DESTINATION share/icons/hicolor/256x256/apps RENAME reelwright.png)
endif()
