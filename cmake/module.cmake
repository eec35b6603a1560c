# ws_module(TARGET SOURCES ... [HEADERS ...] [DEPENDS module ...] [PRIVATE_DEPENDS module ...]
#           [LIBS lib ...] [PRIVATE_LIBS lib ...] [WRAPS family ...])
#
# One static library of one concern. A module sees only its own files and those of the modules
# it names: DEPENDS are the modules its headers include (whoever sees this module sees those
# too), PRIVATE_DEPENDS the ones only its sources include (nobody else sees them through it).
# Its include root holds links to exactly those, so including anything else of the repository
# fails to compile, and it links what it names and nothing it does not. A module is a folder,
# or, with HEADERS, the named files of a folder that holds several small modules (the folder's
# other files stay out of sight of whoever sees only these). The system headers of the
# libraries the engine wraps are masked by headers that stop the build, except in the modules
# that name their family in WRAPS (gl, sdl, openal, emscripten); Bullet and Recast are reachable
# only where a module adds their include folders itself.
#
# Programs, tests and benchmarks are not modules: they include from the repository root.

set(WS_MASKED_FAMILIES gl sdl openal emscripten)
set(ws_masked_gl GLES3/gl3.h GLES3/gl3ext.h GLES2/gl2.h GLES2/gl2ext.h GL/gl.h EGL/egl.h)
set(ws_masked_sdl SDL.h SDL2/SDL.h)
set(ws_masked_openal AL/al.h AL/alc.h AL/alext.h AL/efx.h)
set(ws_masked_emscripten emscripten.h emscripten/html5.h)
foreach(family ${WS_MASKED_FAMILIES})
  foreach(header ${ws_masked_${family}})
    set(path "${CMAKE_BINARY_DIR}/masked-headers/${family}/${header}")
    if(NOT EXISTS "${path}")
      file(WRITE "${path}"
           "#error \"<${header}> is wrapped by the engine: this module sees engine types only (its WRAPS in cmake/module.cmake)\"\n")
    endif()
  endforeach()
endforeach()

function(ws_module target)
  cmake_parse_arguments(M "" "" "SOURCES;HEADERS;DEPENDS;PRIVATE_DEPENDS;LIBS;PRIVATE_LIBS;WRAPS" ${ARGN})
  add_library(${target} STATIC ${M_SOURCES})
  file(RELATIVE_PATH dir "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  set_target_properties(${target} PROPERTIES WS_MODULE_DIR "${dir}" WS_MODULE_HEADERS "${M_HEADERS}"
                                             WS_MODULE_DEPENDS "${M_DEPENDS}" WS_MODULE_PRIVATE_DEPENDS "${M_PRIVATE_DEPENDS}")
  target_link_libraries(${target} PUBLIC ${M_DEPENDS} ${M_LIBS} PRIVATE ${M_PRIVATE_DEPENDS} ${M_PRIVATE_LIBS})
  target_include_directories(${target} PRIVATE "${CMAKE_BINARY_DIR}/module-roots/${target}")
  foreach(family ${WS_MASKED_FAMILIES})
    if(NOT family IN_LIST M_WRAPS)
      target_include_directories(${target} BEFORE PRIVATE "${CMAKE_BINARY_DIR}/masked-headers/${family}")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY WS_MODULES ${target})
endfunction()

# Once every module is declared (dependencies may name modules declared later), each module's
# include root gets links to its own files and to those of what it sees: the modules it names,
# and the DEPENDS of those, and of theirs.
function(ws_link_module_roots)
  get_property(modules GLOBAL PROPERTY WS_MODULES)
  # The modules form layers: none may reach itself through what it names, privately or not.
  foreach(module ${modules})
    set(reached "")
    get_target_property(next ${module} WS_MODULE_DEPENDS)
    get_target_property(next_private ${module} WS_MODULE_PRIVATE_DEPENDS)
    set(queue ${next} ${next_private})
    while(queue)
      list(POP_FRONT queue current)
      if(current STREQUAL module)
        message(FATAL_ERROR "${module} depends on itself through ${reached}: modules may not name each other in a circle")
      endif()
      if(NOT current IN_LIST modules OR current IN_LIST reached)
        continue()
      endif()
      list(APPEND reached ${current})
      get_target_property(deps ${current} WS_MODULE_DEPENDS)
      get_target_property(deps_private ${current} WS_MODULE_PRIVATE_DEPENDS)
      foreach(d ${deps} ${deps_private})
        if(d)
          list(APPEND queue ${d})
        endif()
      endforeach()
    endwhile()
  endforeach()
  foreach(module ${modules})
    get_target_property(direct ${module} WS_MODULE_DEPENDS)
    get_target_property(direct_private ${module} WS_MODULE_PRIVATE_DEPENDS)
    set(seen ${module})
    set(queue ${direct} ${direct_private})
    while(queue)
      list(POP_FRONT queue current)
      if(NOT TARGET ${current} OR current IN_LIST seen)
        continue()
      endif()
      get_target_property(current_dir ${current} WS_MODULE_DIR)
      if(NOT current_dir)
        continue()
      endif()
      list(APPEND seen ${current})
      get_target_property(deps ${current} WS_MODULE_DEPENDS)
      if(deps)
        list(APPEND queue ${deps})
      endif()
    endwhile()
    set(root "${CMAKE_BINARY_DIR}/module-roots/${module}")
    # A whole folder where a module is one, else its named files; a folder seen whole needs
    # no links to its files.
    set(folders "")
    set(files "")
    foreach(visible ${seen})
      get_target_property(visible_dir ${visible} WS_MODULE_DIR)
      get_target_property(visible_headers ${visible} WS_MODULE_HEADERS)
      if(visible_headers)
        foreach(h ${visible_headers})
          list(APPEND files "${visible_dir}/${h}")
        endforeach()
      else()
        list(APPEND folders "${visible_dir}")
      endif()
    endforeach()
    set(wanted "")
    foreach(f ${folders})
      list(APPEND wanted "${root}/${f}")
    endforeach()
    foreach(f ${files})
      get_filename_component(f_dir "${f}" DIRECTORY)
      if(NOT f_dir IN_LIST folders)
        list(APPEND wanted "${root}/${f}")
      endif()
    endforeach()
    # Links left from an earlier configuration with other dependencies go (the link only), and
    # so do folders that held only such links.
    file(GLOB_RECURSE old_links LIST_DIRECTORIES true "${root}/*")
    foreach(link ${old_links})
      if(IS_SYMLINK "${link}" AND NOT link IN_LIST wanted)
        file(REMOVE "${link}")
      endif()
    endforeach()
    foreach(link ${wanted})
      if(IS_DIRECTORY "${link}" AND NOT IS_SYMLINK "${link}")
        file(REMOVE_RECURSE "${link}")  # the files' folder of an earlier configuration
      endif()
      if(NOT IS_SYMLINK "${link}")
        file(RELATIVE_PATH rel "${root}" "${link}")
        get_filename_component(parent "${link}" DIRECTORY)
        file(MAKE_DIRECTORY "${parent}")
        file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${rel}" "${link}" SYMBOLIC)
      endif()
    endforeach()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL ws_link_module_roots)
