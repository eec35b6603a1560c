# The browser build (emcmake cmake ... -DWS_WEB_DEPS=DIR): the same targets as the desktop
# build, with SDL2 and Bullet compiled by scripts/web/build-deps into WS_WEB_DEPS/install and
# the header-only libraries (fmt, nlohmann-json, GLM, stb) taken from Debian's /usr/include.
set(WS_WEB_DEPS "${CMAKE_BINARY_DIR}/../web-deps" CACHE PATH "The web build's dependency cache (scripts/web/build-deps)")
set(WS_WEB_PREFIX "${WS_WEB_DEPS}/install")
set(WS_NPM_MODULES "${WS_WEB_DEPS}/npm/node_modules" CACHE PATH "npm modules installed by scripts/install-deps-web")

# Only these folders of the host's /usr/include are visible, never the C library beside them.
# OpenAL Soft's headers declare the same C API that Emscripten's OpenAL (on Web Audio) implements,
# with the extension names beside it.
set(ws_host_headers "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${ws_host_headers}")
foreach(dir fmt nlohmann glm stb AL)
  if(NOT EXISTS "/usr/include/${dir}")
    message(FATAL_ERROR "/usr/include/${dir} is missing; run scripts/install-deps")
  endif()
  if(NOT EXISTS "${ws_host_headers}/${dir}")
    file(CREATE_LINK "/usr/include/${dir}" "${ws_host_headers}/${dir}" SYMBOLIC)
  endif()
endforeach()

add_library(ws_host_headers INTERFACE)
target_include_directories(ws_host_headers SYSTEM INTERFACE "${ws_host_headers}" "${CMAKE_SOURCE_DIR}/web/compat")
target_compile_options(ws_host_headers INTERFACE -Wno-deprecated-experimental-coroutine)

add_library(fmt::fmt INTERFACE IMPORTED)
set_target_properties(fmt::fmt PROPERTIES INTERFACE_LINK_LIBRARIES ws_host_headers
                                          INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_LINK_LIBRARIES ws_host_headers)
# GLM and stb are reached through the core library's headers.
link_libraries(ws_host_headers)

add_library(OpenAL::OpenAL INTERFACE IMPORTED)
set_target_properties(OpenAL::OpenAL PROPERTIES INTERFACE_LINK_LIBRARIES ws_host_headers INTERFACE_LINK_OPTIONS -lopenal)

# No threads in the browser build: the loader runs between frames, so no cross-origin isolation is needed.
add_library(Threads::Threads INTERFACE IMPORTED)

foreach(lib SDL2 BulletDynamics BulletCollision LinearMath)
  if(NOT EXISTS "${WS_WEB_PREFIX}/lib/lib${lib}.a")
    message(FATAL_ERROR "${WS_WEB_PREFIX}/lib/lib${lib}.a is missing; run scripts/web/build-deps")
  endif()
endforeach()
add_library(SDL2::SDL2 STATIC IMPORTED)
set_target_properties(SDL2::SDL2 PROPERTIES IMPORTED_LOCATION "${WS_WEB_PREFIX}/lib/libSDL2.a"
                                            INTERFACE_INCLUDE_DIRECTORIES "${WS_WEB_PREFIX}/include;${WS_WEB_PREFIX}/include/SDL2")
set(BULLET_INCLUDE_DIRS "${WS_WEB_PREFIX}/include/bullet")
set(BULLET_LIBRARIES "${WS_WEB_PREFIX}/lib/libBulletDynamics.a" "${WS_WEB_PREFIX}/lib/libBulletCollision.a"
                     "${WS_WEB_PREFIX}/lib/libLinearMath.a")

# Exceptions are caught (the content loader reports bad values through them).
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
