# Alignment computation and camera-to-screen mapping.
add_executable(bench_alignment ${CMAKE_CURRENT_LIST_DIR}/alignment/alignment_bench.cpp)
target_link_libraries(bench_alignment PRIVATE zp_workflows opencv_calib3d benchmark::benchmark)
zp_warnings(bench_alignment)
