# The Debian packages scripts/setup installs, found the way each one ships.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 CONFIG REQUIRED)
find_package(glm CONFIG REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)

pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(FRIBIDI REQUIRED IMPORTED_TARGET fribidi)

# Audio output: SDL2 audio through SDL2_mixer.
find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_mixer CONFIG REQUIRED)

# The window: GL straight from GLVND libGL (no loader), Dear ImGui with its prebuilt SDL2 and
# OpenGL3 backends, stb_image_write for screenshots.
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)

# tinygltf: the model loader compiles the header's implementation itself.
find_path(TINYGLTF_INCLUDE_DIR tiny_gltf.h REQUIRED)
add_library(tinygltf::tinygltf INTERFACE IMPORTED)
set_target_properties(tinygltf::tinygltf PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${TINYGLTF_INCLUDE_DIR})

# Recast/Detour ships neither a CMake config nor a .pc file.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
foreach(lib Recast Detour DetourCrowd)
  find_library(${lib}_LIB ${lib} REQUIRED)
  add_library(RN::${lib} UNKNOWN IMPORTED)
  set_target_properties(RN::${lib} PROPERTIES IMPORTED_LOCATION ${${lib}_LIB}
                        INTERFACE_INCLUDE_DIRECTORIES ${RECAST_INCLUDE_DIR})
endforeach()

if(TONI_TESTS)
  find_package(GTest CONFIG REQUIRED)
  # The loopback web server of the page fetch tests.
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
if(TONI_BENCH)
  find_package(benchmark CONFIG REQUIRED)
endif()
