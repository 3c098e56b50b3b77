# The views' benchmarks: painting both views on the raster canvas, a ball far
# outside the pictures, and the readout texts.
add_executable(bench_views ${CMAKE_CURRENT_LIST_DIR}/bench_views.cpp)
target_link_libraries(bench_views PRIVATE putt::views benchmark::benchmark benchmark::benchmark_main)
