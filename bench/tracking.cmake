# One tracked frame as a whole (spot search, centroid, mapping, light test) beside the memory
# floor: reading the frame once.
add_executable(bench_tracking ${CMAKE_CURRENT_LIST_DIR}/tracking_bench.cpp
  ${CMAKE_SOURCE_DIR}/tests/workflows/pen_fixture.cpp)
target_include_directories(bench_tracking PRIVATE ${CMAKE_SOURCE_DIR}/tests/workflows)
target_link_libraries(bench_tracking PRIVATE zp_workflows benchmark::benchmark)
zp_warnings(bench_tracking)
