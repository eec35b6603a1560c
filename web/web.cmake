# The page in WS_WEB_OUT: index.html, wildscope.js/.wasm, wildscope.data (content and fonts)
# and the recast-navigation modules it imports.
set(WS_WEB_OUT "${CMAKE_BINARY_DIR}/../web" CACHE PATH "The folder the browser build is served from")
get_filename_component(WS_WEB_OUT "${WS_WEB_OUT}" ABSOLUTE)

add_executable(wildscope ${CMAKE_SOURCE_DIR}/app/web_main.cpp)
target_link_libraries(wildscope PRIVATE ws_game ws_driver ws_platform_native)
set_target_properties(wildscope PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${WS_WEB_OUT}")

set(WS_WEB_NAVMESHES "${CMAKE_BINARY_DIR}/../web-navmeshes" CACHE PATH "Navigation meshes baked by wildscope-navbake")
if(NOT EXISTS "${WS_WEB_NAVMESHES}/.baked")
  message(FATAL_ERROR "${WS_WEB_NAVMESHES} holds no baked navigation meshes; make web bakes them")
endif()

set(ws_fonts "")
foreach(font DejaVuSans.ttf DejaVuSans-Bold.ttf)
  set(path "/usr/share/fonts/truetype/dejavu/${font}")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "${path} is missing; run scripts/install-deps (fonts-dejavu-core)")
  endif()
  # The same path as on the desktop, so the font finder needs no browser case.
  list(APPEND ws_fonts "SHELL:--preload-file ${path}@${path}")
endforeach()

target_link_options(wildscope PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=128MB
  -sENVIRONMENT=web -sEXIT_RUNTIME=0
  -sEXPORTED_RUNTIME_METHODS=callMain
  # What SDL2's emscripten backend calls into (Emscripten adds them only for its own SDL port).
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/sdl-js-functions.json"
  -lidbfs.js
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/pre.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
  "SHELL:--preload-file ${WS_WEB_NAVMESHES}@/navmeshes"
  ${ws_fonts})
set_property(TARGET wildscope APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/pre.js")
# The packed content follows every change under content/.
file(GLOB_RECURSE ws_content CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/content/*")
set_property(TARGET wildscope APPEND PROPERTY LINK_DEPENDS ${ws_content} "${WS_WEB_NAVMESHES}/.baked")

set(ws_recast "${WS_NPM_MODULES}/@recast-navigation")
foreach(file core/dist/index.mjs generators/dist/index.mjs wasm/dist/recast-navigation.wasm.js wasm/dist/recast-navigation.wasm.wasm)
  if(NOT EXISTS "${ws_recast}/${file}")
    message(FATAL_ERROR "${ws_recast}/${file} is missing; run scripts/install-deps-web")
  endif()
endforeach()
add_custom_command(TARGET wildscope POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory "${WS_WEB_OUT}/recast"
  COMMAND ${CMAKE_COMMAND} -E copy "${ws_recast}/core/dist/index.mjs" "${WS_WEB_OUT}/recast/core.mjs"
  COMMAND ${CMAKE_COMMAND} -E copy "${ws_recast}/generators/dist/index.mjs" "${WS_WEB_OUT}/recast/generators.mjs"
  COMMAND ${CMAKE_COMMAND} -E copy "${ws_recast}/wasm/dist/recast-navigation.wasm.js" "${WS_WEB_OUT}/recast/"
  COMMAND ${CMAKE_COMMAND} -E copy "${ws_recast}/wasm/dist/recast-navigation.wasm.wasm" "${WS_WEB_OUT}/recast/"
  VERBATIM)

# The installable web app: the page, its manifest, the icons rendered from the one source picture
# and the service worker that caches this build (its id a hash of the files, written last).
find_program(WS_RSVG_CONVERT rsvg-convert REQUIRED)
set(ws_icon "${CMAKE_SOURCE_DIR}/dist/wildscope.svg")
add_custom_command(OUTPUT "${WS_WEB_OUT}/sw.js"
  COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_SOURCE_DIR}/web/index.html" "${WS_WEB_OUT}/index.html"
  COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_SOURCE_DIR}/web/manifest.webmanifest" "${WS_WEB_OUT}/manifest.webmanifest"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${WS_WEB_OUT}/icons"
  COMMAND ${CMAKE_COMMAND} -E copy "${ws_icon}" "${WS_WEB_OUT}/icons/icon.svg"
  COMMAND ${WS_RSVG_CONVERT} -w 192 -h 192 "${ws_icon}" -o "${WS_WEB_OUT}/icons/icon-192.png"
  COMMAND ${WS_RSVG_CONVERT} -w 512 -h 512 "${ws_icon}" -o "${WS_WEB_OUT}/icons/icon-512.png"
  COMMAND ${CMAKE_COMMAND} -DDIR=${WS_WEB_OUT} -DTEMPLATE=${CMAKE_SOURCE_DIR}/web/sw.js -P ${CMAKE_SOURCE_DIR}/web/service_worker.cmake
  DEPENDS wildscope "${CMAKE_SOURCE_DIR}/web/index.html" "${CMAKE_SOURCE_DIR}/web/manifest.webmanifest" "${ws_icon}"
          "${CMAKE_SOURCE_DIR}/web/sw.js" "${CMAKE_SOURCE_DIR}/web/service_worker.cmake"
  VERBATIM)
add_custom_target(web_app ALL DEPENDS "${WS_WEB_OUT}/sw.js")
