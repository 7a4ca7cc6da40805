# The page: the module built with Emscripten, and our own page (web/) that presents it on a
# canvas. Everything the page loads ends up in site/ of the build folder, ready to be served by
# any static server.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "VEMU_BUILD_WEB needs the Emscripten toolchain: cmake --preset web")
endif()

set(VEMU_SITE_DIR ${CMAKE_BINARY_DIR}/site)
add_executable(vemu_web vemu_web.cpp)
target_link_libraries(vemu_web PRIVATE vemu_web_host vemu_live vemu_look vemu_period
                      vemu_picture vemu_intro vemu_moments vemu_overlay)
set_target_properties(vemu_web PROPERTIES OUTPUT_NAME vemu SUFFIX .js
                      RUNTIME_OUTPUT_DIRECTORY ${VEMU_SITE_DIR})
target_link_options(vemu_web PRIVATE
  --no-entry                    # the page's player starts the intro
  -sENVIRONMENT=worker          # the page runs the module in a worker (player.js)
  -sASYNCIFY                    # the intro's sleeps yield to the browser
  -sASYNCIFY_STACK_SIZE=65536   # the intro's stack while it sleeps
  -sALLOW_MEMORY_GROWTH
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString)

# Debian's emcc runs the node it finds, which may not look for its helpers where Debian keeps
# them.
if(IS_DIRECTORY /usr/share/nodejs)
  set_target_properties(vemu_web PROPERTIES CXX_LINKER_LAUNCHER
                        "${CMAKE_COMMAND};-E;env;NODE_PATH=/usr/share/nodejs")
endif()

# The site's address (https://host/path/), which the tags of a shared link's preview and the
# oEmbed snippet name; without it the page has only the tags that need none.
set(VEMU_SITE_URL "" CACHE STRING "The address the site is served at, for its previews")

# The page's own files beside the module; index.html is written last (see below).
file(GLOB VEMU_PAGE_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/*)
list(REMOVE_ITEM VEMU_PAGE_FILES ${PROJECT_SOURCE_DIR}/web/index.html)
set(VEMU_SITE_PAGE_FILES)
foreach(file ${VEMU_PAGE_FILES})
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${VEMU_SITE_DIR}/${name}
                     COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${VEMU_SITE_DIR}/${name}
                     DEPENDS ${file})
  list(APPEND VEMU_SITE_PAGE_FILES ${VEMU_SITE_DIR}/${name})
endforeach()
# The licence's text travels with every copy of the page.
add_custom_command(OUTPUT ${VEMU_SITE_DIR}/LICENSE.txt
                   COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/LICENSE
                           ${VEMU_SITE_DIR}/LICENSE.txt
                   DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
list(APPEND VEMU_SITE_PAGE_FILES ${VEMU_SITE_DIR}/LICENSE.txt)
# The icons, from the desktop's drawings: the small one as the favicon, the full one for the
# touch icon and the installed app's.
find_program(VEMU_RSVG_CONVERT rsvg-convert REQUIRED)
set(VEMU_ICONS ${PROJECT_SOURCE_DIR}/dist/icons)
add_custom_command(OUTPUT ${VEMU_SITE_DIR}/favicon.svg
                   COMMAND ${CMAKE_COMMAND} -E copy_if_different ${VEMU_ICONS}/vemu-small.svg
                           ${VEMU_SITE_DIR}/favicon.svg
                   DEPENDS ${VEMU_ICONS}/vemu-small.svg)
list(APPEND VEMU_SITE_PAGE_FILES ${VEMU_SITE_DIR}/favicon.svg)
foreach(icon "icon-32;32;vemu-small" "apple-touch-icon;180;vemu" "icon-192;192;vemu"
             "icon-512;512;vemu")
  list(GET icon 0 name)
  list(GET icon 1 size)
  list(GET icon 2 drawing)
  add_custom_command(OUTPUT ${VEMU_SITE_DIR}/${name}.png
                     COMMAND ${VEMU_RSVG_CONVERT} -w ${size} -h ${size}
                             -o ${VEMU_SITE_DIR}/${name}.png ${VEMU_ICONS}/${drawing}.svg
                     DEPENDS ${VEMU_ICONS}/${drawing}.svg)
  list(APPEND VEMU_SITE_PAGE_FILES ${VEMU_SITE_DIR}/${name}.png)
endforeach()
add_custom_target(vemu_web_page ALL DEPENDS ${VEMU_SITE_PAGE_FILES})

# Last, what depends on the rest of the site (tools/site-files.mjs): index.html with the tags
# that name the site's address, the manifest, the oEmbed JSON and the list of every file with
# its content hash that the service worker keeps. It runs at every build, and rewrites only
# what changed.
find_program(VEMU_NODE_FOR_SITE node REQUIRED)
add_custom_target(vemu_site ALL
                  COMMAND ${VEMU_NODE_FOR_SITE} ${PROJECT_SOURCE_DIR}/tools/site-files.mjs
                          --source ${PROJECT_SOURCE_DIR}/web --site ${VEMU_SITE_DIR}
                          "--url=${VEMU_SITE_URL}"
                  COMMENT "The site's index.html, manifest and list of files"
                  VERBATIM)
add_dependencies(vemu_site vemu_web vemu_web_page)
