# The command-line tool's benchmarks: putts per second of a capture map on
# one and on two worker threads.
add_executable(bench_cli ${CMAKE_CURRENT_LIST_DIR}/bench_cli.cpp)
target_link_libraries(bench_cli PRIVATE putt::maps putt::pictures benchmark::benchmark benchmark::benchmark_main)

# The refinement's bookkeeping, without putts.
add_executable(bench_refine ${CMAKE_CURRENT_LIST_DIR}/bench_refine.cpp)
target_link_libraries(bench_refine PRIVATE putt::maps benchmark::benchmark benchmark::benchmark_main)

# The rolling approach against the exact simulation: capture maps of a 3 m
# and a 10 m putt.
add_executable(bench_rolling ${CMAKE_CURRENT_LIST_DIR}/bench_rolling.cpp)
target_link_libraries(bench_rolling PRIVATE putt::maps benchmark::benchmark benchmark::benchmark_main)
