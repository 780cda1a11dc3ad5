# Alignment computation and camera-to-screen mapping.
add_executable(bench_alignment ${CMAKE_CURRENT_LIST_DIR}/alignment/alignment_bench.cpp)
target_link_libraries(bench_alignment PRIVATE zp_workflows opencv_calib3d benchmark::benchmark)
zp_warnings(bench_alignment)

# The held-out choice of lens and mapping against the posed rectangle alone.
add_executable(bench_mapping_choice ${CMAKE_CURRENT_LIST_DIR}/alignment/mapping_choice_bench.cpp)
target_link_libraries(bench_mapping_choice PRIVATE zp_workflows opencv_calib3d opencv_imgproc benchmark::benchmark)
zp_warnings(bench_mapping_choice)
