# Included by the top-level CMakeLists.txt before any library is defined: coverage for libFuzzer
# and the address and undefined-behaviour sanitizers in every library the fuzz targets link.
# Asserts stay on (no NDEBUG), so a reader that breaks its own invariants stops the run.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "TONI_FUZZ needs clang (libFuzzer); configure with CMAKE_CXX_COMPILER=clang++-14")
endif()
# clang 14 cannot emit coverage for coroutines under the function-type check ("cannot represent
# a difference across sections"), so that one check is left out.
add_compile_options(-O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function
  -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
add_link_options(-fsanitize=address,undefined)
