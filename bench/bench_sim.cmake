# The simulation's benchmarks, built twice: with the per-thread ball state
# that every program uses, and with one plain global state, to show what the
# per-thread storage costs.
add_executable(bench_sim ${CMAKE_CURRENT_LIST_DIR}/bench_sim.cpp)
target_link_libraries(bench_sim PRIVATE putt::sim benchmark::benchmark benchmark::benchmark_main)

add_executable(bench_sim_global ${CMAKE_CURRENT_LIST_DIR}/bench_sim.cpp)
target_link_libraries(bench_sim_global PRIVATE sim_single_global benchmark::benchmark benchmark::benchmark_main)
