# The browser build's libraries, built by scripts/web-libraries from Debian's source packages
# (one folder per package and version, listed in libraries.cmake), under the targets the desktop
# build finds on the system. Header-only libraries come from the machine's Debian packages.
if(NOT TONI_WEB_CACHE)
  if(DEFINED ENV{TONI_WEB_CACHE})
    set(TONI_WEB_CACHE "$ENV{TONI_WEB_CACHE}")
  else()
    set(TONI_WEB_CACHE "$ENV{HOME}/.cache/toni-web")
  endif()
endif()
if(NOT EXISTS ${TONI_WEB_CACHE}/libraries.cmake)
  message(FATAL_ERROR "no browser libraries in ${TONI_WEB_CACHE}: run scripts/setup web")
endif()
include(${TONI_WEB_CACHE}/libraries.cmake)

# Each target: its include folders and its static libraries, in link order.
function(toni_web_target target prefix)
  cmake_parse_arguments(ARG "" "" "INCLUDE;LIBS;OPTIONS;DEFINES" ${ARGN})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(includes)
  foreach(dir ${ARG_INCLUDE})
    list(APPEND includes ${prefix}/${dir})
  endforeach()
  set(libs)
  foreach(lib ${ARG_LIBS})
    list(APPEND libs ${prefix}/lib/lib${lib}.a)
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${includes}"
    INTERFACE_LINK_LIBRARIES "${libs}" INTERFACE_LINK_OPTIONS "${ARG_OPTIONS}"
    INTERFACE_COMPILE_DEFINITIONS "${ARG_DEFINES}")
endfunction()

# Header-only libraries, seen through a folder of their own so that the host's /usr/include
# never comes before Emscripten's system headers.
set(host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_headers})
foreach(dir nlohmann glm)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/setup")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${host_headers}/${dir} SYMBOLIC)
endforeach()

# No worker threads in the browser build.
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
toni_web_target(nlohmann_json::nlohmann_json ${host_headers} INCLUDE .)
toni_web_target(glm::glm ${host_headers} INCLUDE .)
toni_web_target(PkgConfig::STB ${TONI_WEB_STB} INCLUDE include/stb LIBS stb)

toni_web_target(SQLite::SQLite3 ${TONI_WEB_SQLITE} INCLUDE include LIBS sqlite3)
toni_web_target(PkgConfig::BULLET ${TONI_WEB_BULLET} INCLUDE include/bullet
  LIBS BulletSoftBody BulletDynamics BulletCollision LinearMath)
toni_web_target(PkgConfig::FRIBIDI ${TONI_WEB_FRIBIDI} INCLUDE include/fribidi LIBS fribidi)
toni_web_target(SDL2::SDL2 ${TONI_WEB_SDL2} INCLUDE include/SDL2 LIBS SDL2)
toni_web_target(SDL2_mixer::SDL2_mixer ${TONI_WEB_SDL2_MIXER} INCLUDE include/SDL2 LIBS SDL2_mixer)
# WebGL 2 only: the shaders are GLSL ES 3.0.
toni_web_target(OpenGL::GL ${TONI_WEB_SDL2}
  OPTIONS -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sFULL_ES3=0)
toni_web_target(PkgConfig::IMGUI ${TONI_WEB_IMGUI} INCLUDE include/imgui include/imgui/backends
  LIBS imgui DEFINES IMGUI_IMPL_OPENGL_ES3)
foreach(lib Recast Detour DetourCrowd)
  toni_web_target(RN::${lib} ${TONI_WEB_RECAST} INCLUDE include LIBS ${lib})
endforeach()
# tinygltf under both names Debian's package offers (its CMake package and its .pc file).
toni_web_target(tinygltf::tinygltf ${TONI_WEB_TINYGLTF} INCLUDE include LIBS tinygltf)
set_property(TARGET tinygltf::tinygltf APPEND PROPERTY INTERFACE_LINK_LIBRARIES
  nlohmann_json::nlohmann_json PkgConfig::STB)
add_library(PkgConfig::TINYGLTF ALIAS tinygltf::tinygltf)

# The game catches exceptions (damaged files); Emscripten ignores them unless asked.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# C++20 coroutines through the libc++ of Emscripten 3.1.6 (see web-include/coroutine); a
# coroutine handing over to another (symmetric transfer) needs WebAssembly tail calls.
include_directories(SYSTEM ${CMAKE_SOURCE_DIR}/cmake/web-include)
add_compile_options(-mtail-call -Wno-deprecated-experimental-coroutine)
add_link_options(-mtail-call)
