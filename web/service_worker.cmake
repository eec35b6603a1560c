# cmake -DDIR=WEB_OUT -DTEMPLATE=web/sw.js -P service_worker.cmake
# Writes DIR/sw.js from the template: the list of the build's files to cache and an id that is a
# hash of all of them, so that any change makes a new service worker and a new cache.
set(files index.html manifest.webmanifest wildscope.js wildscope.wasm wildscope.data
          icons/icon-192.png icons/icon-512.png icons/icon.svg
          recast/core.mjs recast/generators.mjs recast/recast-navigation.wasm.js recast/recast-navigation.wasm.wasm)
set(all "")
set(list "")
foreach(f IN LISTS files)
  if(NOT EXISTS "${DIR}/${f}")
    message(FATAL_ERROR "${DIR}/${f} is missing: the service worker would cache an incomplete build")
  endif()
  file(SHA256 "${DIR}/${f}" h)
  string(APPEND all "${f}${h}")
  if(list)
    string(APPEND list ", ")
  endif()
  string(APPEND list "'./${f}'")
endforeach()
string(SHA256 id "${all}")
string(SUBSTRING "${id}" 0 16 id)
file(READ "${TEMPLATE}" text)
string(REPLACE "@WS_BUILD_ID@" "${id}" text "${text}")
string(REPLACE "@WS_FILES@" "'./', ${list}" text "${text}")
file(WRITE "${DIR}/sw.js" "${text}")
