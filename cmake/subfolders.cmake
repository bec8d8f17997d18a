# Adds every direct subfolder that has a CMakeLists.txt of its own, in name order.
# TONI_EXCLUDE lists folders (as "tests/ui") to leave out of a developer's build.
set(TONI_EXCLUDE "" CACHE STRING "folders to leave out, e.g. tests/ui")
function(toni_add_subfolders)
  file(RELATIVE_PATH here ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt AND NOT "${here}/${child}" IN_LIST TONI_EXCLUDE)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
