# The software extended type: its cost against the x87 long double, and (run
# by hand, x86-64 only) the long comparison with the hardware.
add_executable(bench_soft_extended ${CMAKE_CURRENT_LIST_DIR}/bench_soft_extended.cpp)
target_link_libraries(bench_soft_extended PRIVATE putt::sim benchmark::benchmark benchmark::benchmark_main)

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  add_executable(soft_extended_soak ${CMAKE_CURRENT_LIST_DIR}/soft_extended_soak.cpp)
  target_link_libraries(soft_extended_soak PRIVATE putt::sim)
endif()
