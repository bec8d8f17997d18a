# The browser build of the program: toni.js, toni.wasm and toni.data (the assets and the UI
# font), next to our own page (app/web/index.html; Emscripten's page generator is not used).
add_executable(toni main.cpp web_run.cpp)
target_link_libraries(toni PRIVATE toni_app toni_render)
set(font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
target_link_options(toni PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sTOTAL_STACK=1048576
  -sENVIRONMENT=web -sEXIT_RUNTIME=0
  -sEXPORTED_FUNCTIONS=_main,_toni_web_frame_ms,_toni_web_controls,_toni_web_shown
  -sEXPORTED_RUNTIME_METHODS=FS,IDBFS,UTF8ToString,ccall
  -lidbfs.js -sFETCH=1
  # SDL's audio and its timers call these from JavaScript.
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/cmake/web_js_functions.json
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--preload-file ${font}@${font}")
set_target_properties(toni PROPERTIES SUFFIX .js LINK_DEPENDS "${CMAKE_SOURCE_DIR}/app/web/index.html")
add_custom_command(TARGET toni POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/app/web/index.html
          $<TARGET_FILE_DIR:toni>/index.html)
