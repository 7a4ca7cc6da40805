# The page: the module built with Emscripten, and our own page (web/) that presents it on a
# canvas. Everything the page loads ends up in site/ of the build folder, ready to be served by
# any static server; files.json there lists it.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "VEMU_BUILD_WEB needs the Emscripten toolchain: cmake --preset web")
endif()

set(VEMU_SITE_DIR ${CMAKE_BINARY_DIR}/site)
add_executable(vemu_web vemu_web.cpp)
target_link_libraries(vemu_web PRIVATE vemu_web_host vemu_live_host vemu_look vemu_period
                      vemu_picture vemu_intro vemu_moments vemu_overlay vemu_player_core)
set_target_properties(vemu_web PROPERTIES OUTPUT_NAME vemu SUFFIX .js
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/module)
target_link_options(vemu_web PRIVATE
  --no-entry                    # the page's player starts the intro
  -sENVIRONMENT=worker          # the page runs the module in a worker (player.js)
  -sASYNCIFY                    # the intro's sleeps yield to the browser
  -sASYNCIFY_STACK_SIZE=65536   # the intro's stack while it sleeps
  -sALLOW_MEMORY_GROWTH
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString
  -sMODULARIZE -sEXPORT_NAME=createVemuModule  # a factory, which build.mjs minifies whole
  -sMALLOC=emmalloc             # the intro allocates little and seldom: the small allocator
  -Oz)                          # the last optimisation (Binaryen's, after Asyncify) for size
# Asyncify instruments only the functions that can be on the stack when the intro sleeps
# (asyncify_only.txt): the exported calls that run the intro (start, seeks, commands that seek),
# the player's commands, the intro, the screen, the host and its clock, and the glue between
# them (std::function's calls, emscripten's dynCall_*, the functions Binaryen merges). Left to
# itself, Asyncify would take every indirect call for one that may sleep, and instrument nearly
# everything: a third more code, slower. A function that sleeps and is missing from the list
# breaks the intro; a build with VEMU_WEB_ASSERTIONS traps ("unreachable") at the first such
# sleep, which the page tests then show.
set(VEMU_ASYNCIFY_ONLY ${CMAKE_CURRENT_SOURCE_DIR}/asyncify_only.txt)
target_link_options(vemu_web PRIVATE -sASYNCIFY_ONLY=@${VEMU_ASYNCIFY_ONLY})
set_target_properties(vemu_web PROPERTIES LINK_DEPENDS ${VEMU_ASYNCIFY_ONLY})
option(VEMU_WEB_ASSERTIONS "The module with Emscripten's and Asyncify's run-time checks" OFF)
if(VEMU_WEB_ASSERTIONS)
  target_link_options(vemu_web PRIVATE -sASSERTIONS=1)
endif()

# Debian's emcc runs the node it finds, which may not look for its helpers where Debian keeps
# them.
if(IS_DIRECTORY /usr/share/nodejs)
  set_target_properties(vemu_web PROPERTIES CXX_LINKER_LAUNCHER
                        "${CMAKE_COMMAND};-E;env;NODE_PATH=/usr/share/nodejs")
endif()

# The site's address (https://host/path/), which the tags of a shared link's preview and the
# oEmbed snippet name; without it the page has only the tags that need none.
set(VEMU_SITE_URL "" CACHE STRING "The address the site is served at, for its previews")

# The icons, from the desktop's drawings: the small one as the favicon, the full one for the
# touch icon and the installed app's.
find_program(VEMU_RSVG_CONVERT rsvg-convert REQUIRED)
set(VEMU_ICONS ${PROJECT_SOURCE_DIR}/dist/icons)
set(VEMU_WEB_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
add_custom_command(OUTPUT ${VEMU_WEB_ICON_DIR}/favicon.svg
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${VEMU_WEB_ICON_DIR}
                   COMMAND ${CMAKE_COMMAND} -E copy_if_different ${VEMU_ICONS}/vemu-small.svg
                           ${VEMU_WEB_ICON_DIR}/favicon.svg
                   DEPENDS ${VEMU_ICONS}/vemu-small.svg)
set(VEMU_WEB_ICON_FILES ${VEMU_WEB_ICON_DIR}/favicon.svg)
foreach(icon "icon-32;32;vemu-small" "apple-touch-icon;180;vemu" "icon-192;192;vemu"
             "icon-512;512;vemu")
  list(GET icon 0 name)
  list(GET icon 1 size)
  list(GET icon 2 drawing)
  add_custom_command(OUTPUT ${VEMU_WEB_ICON_DIR}/${name}.png
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${VEMU_WEB_ICON_DIR}
                     COMMAND ${VEMU_RSVG_CONVERT} -w ${size} -h ${size}
                             -o ${VEMU_WEB_ICON_DIR}/${name}.png ${VEMU_ICONS}/${drawing}.svg
                     DEPENDS ${VEMU_ICONS}/${drawing}.svg)
  list(APPEND VEMU_WEB_ICON_FILES ${VEMU_WEB_ICON_DIR}/${name}.png)
endforeach()

# The page's own files around the module, bundled by esbuild (web/build.mjs) into site/ with
# content hashes in their names; web/'s npm packages (npm ci --prefix web) must be there. Then
# what depends on the rest of the site (tools/site-files.mjs): the preview tags in index.html,
# the icons, posters, manifest, oEmbed JSON and service worker, and every file in files.json.
find_program(VEMU_NODE node REQUIRED)
set(VEMU_WEB_SOURCE ${PROJECT_SOURCE_DIR}/web)
if(NOT EXISTS ${VEMU_WEB_SOURCE}/node_modules/esbuild)
  message(FATAL_ERROR "The page's bundler is missing: npm ci --prefix web")
endif()
file(GLOB VEMU_PAGE_FILES CONFIGURE_DEPENDS ${VEMU_WEB_SOURCE}/*.js ${VEMU_WEB_SOURCE}/*.mjs
     ${VEMU_WEB_SOURCE}/*.css ${VEMU_WEB_SOURCE}/*.html ${VEMU_WEB_SOURCE}/*.png
     ${VEMU_WEB_SOURCE}/*.vtt ${VEMU_WEB_SOURCE}/package-lock.json)
add_custom_command(OUTPUT ${VEMU_SITE_DIR}/files.json
                   COMMAND ${VEMU_NODE} ${VEMU_WEB_SOURCE}/build.mjs
                           --module $<TARGET_FILE_DIR:vemu_web> --out ${VEMU_SITE_DIR}
                   COMMAND ${VEMU_NODE} ${PROJECT_SOURCE_DIR}/tools/site-files.mjs
                           --source ${VEMU_WEB_SOURCE} --icons ${VEMU_WEB_ICON_DIR}
                           --site ${VEMU_SITE_DIR} "--url=${VEMU_SITE_URL}"
                   DEPENDS vemu_web ${VEMU_PAGE_FILES} ${VEMU_WEB_ICON_FILES}
                           ${PROJECT_SOURCE_DIR}/tools/site-files.mjs ${PROJECT_SOURCE_DIR}/LICENSE
                   COMMENT "Bundling the page into ${VEMU_SITE_DIR}"
                   VERBATIM)
add_custom_target(vemu_web_page ALL DEPENDS ${VEMU_SITE_DIR}/files.json)
