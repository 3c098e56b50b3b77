# The window's benchmarks: one whole timer tick, and its parts. Built only
# with the window.
if(TARGET ui_lib)
  add_executable(bench_ui ${CMAKE_CURRENT_LIST_DIR}/bench_ui.cpp)
  target_link_libraries(bench_ui PRIVATE ui_lib benchmark::benchmark)
endif()
