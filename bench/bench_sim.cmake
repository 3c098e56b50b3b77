# The simulation's benchmarks, built three times: with the per-thread ball
# state that every program uses, with one plain global state, to show what
# the per-thread storage costs, and (where the x87 type is the default) over
# the software extended type, to show what that costs.
add_executable(bench_sim ${CMAKE_CURRENT_LIST_DIR}/bench_sim.cpp)
target_link_libraries(bench_sim PRIVATE putt::sim benchmark::benchmark benchmark::benchmark_main)

add_executable(bench_sim_global ${CMAKE_CURRENT_LIST_DIR}/bench_sim.cpp)
target_link_libraries(bench_sim_global PRIVATE sim_single_global benchmark::benchmark benchmark::benchmark_main)

if(TARGET sim_soft)
  add_executable(bench_sim_soft ${CMAKE_CURRENT_LIST_DIR}/bench_sim.cpp)
  target_link_libraries(bench_sim_soft PRIVATE sim_soft benchmark::benchmark benchmark::benchmark_main)
endif()
