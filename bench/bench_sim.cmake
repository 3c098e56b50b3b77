# The simulation's benchmarks, built three times: with the per-thread ball
# state that every program uses, with one plain global state, to show what
# the per-thread storage costs, and (where the x87 type is the default) over
# the software extended type, to show what that costs.
add_executable(bench_sim ${CMAKE_CURRENT_LIST_DIR}/bench_sim.cpp)
target_link_libraries(bench_sim PRIVATE putt::sim benchmark::benchmark benchmark::benchmark_main)

# Beside the production step, bench_sim runs a plain, fault-unaware copy of
# it (bench/plain_step.h): sim/'s sources once more, in their own namespace.
get_target_property(sim_sources sim SOURCES)
get_target_property(sim_dir sim SOURCE_DIR)
list(TRANSFORM sim_sources PREPEND ${sim_dir}/)
add_library(sim_plain STATIC ${sim_sources} ${CMAKE_CURRENT_LIST_DIR}/plain_step.cpp)
target_include_directories(sim_plain PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_definitions(sim_plain PRIVATE putt=putt_plain PUTT_PLAIN_STEP)
target_link_libraries(sim_plain PRIVATE putt_fp_flags)
target_link_libraries(bench_sim PRIVATE sim_plain)
target_compile_definitions(bench_sim PRIVATE PUTT_BENCH_PLAIN)

add_executable(bench_sim_global ${CMAKE_CURRENT_LIST_DIR}/bench_sim.cpp)
target_link_libraries(bench_sim_global PRIVATE sim_single_global benchmark::benchmark benchmark::benchmark_main)

if(TARGET sim_soft)
  add_executable(bench_sim_soft ${CMAKE_CURRENT_LIST_DIR}/bench_sim.cpp)
  target_link_libraries(bench_sim_soft PRIVATE sim_soft benchmark::benchmark benchmark::benchmark_main)
endif()
