# The npm packages of web/: video.js, the player every page template carries, and playwright-core,
# which drives Debian's Chromium in the page tests. They are installed into the build folder at
# the versions package-lock.json pins; no browser is downloaded. The player's script and skin are
# then copied into every template folder beside the binaries, so pages fetch nothing when viewed.
find_program(NODE_EXECUTABLE NAMES node nodejs)
find_program(NPM_EXECUTABLE npm)
if(NOT NODE_EXECUTABLE OR NOT NPM_EXECUTABLE)
  message(FATAL_ERROR "Node.js and npm are needed to install the page player (scripts/setup.sh installs them)")
endif()

set(WEB_DIR ${CMAKE_BINARY_DIR}/web)
set(WEB_NODE_MODULES ${WEB_DIR}/node_modules)
set(WEB_STAMP ${WEB_NODE_MODULES}/.package-lock.json)
add_custom_command(OUTPUT ${WEB_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/web/package.json
          ${CMAKE_SOURCE_DIR}/web/package-lock.json ${WEB_DIR}
  COMMAND ${CMAKE_COMMAND} -E env PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
          ${NPM_EXECUTABLE} ci --ignore-scripts --no-audit --no-fund --loglevel=error
  WORKING_DIRECTORY ${WEB_DIR}
  DEPENDS ${CMAKE_SOURCE_DIR}/web/package.json ${CMAKE_SOURCE_DIR}/web/package-lock.json
  COMMENT "Installing the npm packages of web/ (video.js, playwright-core)"
  VERBATIM)
add_custom_target(web_packages ALL DEPENDS ${WEB_STAMP})

# The player files every template folder gets.
set(PLAYER_FILES
  ${WEB_NODE_MODULES}/video.js/dist/alt/video.core.min.js
  ${WEB_NODE_MODULES}/video.js/dist/video-js.min.css)
file(GLOB template_entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Templates/*)
set(player_copies)
foreach(entry ${template_entries})
  get_filename_component(name ${entry} NAME)
  if(IS_DIRECTORY ${entry} AND EXISTS ${entry}/index.html)
    set(target_folder ${REELWRIGHT_BIN_DIR}/Templates/${name})
    set(outputs ${target_folder}/video.core.min.js ${target_folder}/video-js.min.css)
    add_custom_command(OUTPUT ${outputs}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${target_folder}
      COMMAND ${CMAKE_COMMAND} -E copy ${PLAYER_FILES} ${target_folder}
      DEPENDS ${WEB_STAMP}
      COMMENT "Copying the page player into the template ${name}"
      VERBATIM)
    list(APPEND player_copies ${outputs})
  endif()
endforeach()
add_custom_target(template_player ALL DEPENDS ${player_copies})
