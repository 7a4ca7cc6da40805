# The page: the module built with Emscripten, and our own page (web/) that presents it on a
# canvas. Everything the page loads ends up in site/ of the build folder, ready to be served by
# any static server.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "VEMU_BUILD_WEB needs the Emscripten toolchain: cmake --preset web")
endif()

set(VEMU_SITE_DIR ${CMAKE_BINARY_DIR}/site)
add_executable(vemu_web vemu_web.cpp)
target_link_libraries(vemu_web PRIVATE vemu_web_host vemu_live_host vemu_look vemu_period
                      vemu_picture vemu_intro vemu_moments vemu_overlay vemu_player_core)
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

# The page's own files beside the module.
file(GLOB VEMU_PAGE_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/*)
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
add_custom_target(vemu_web_page ALL DEPENDS ${VEMU_SITE_PAGE_FILES})
