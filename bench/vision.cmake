# Vision benchmarks: the tracking chain against the memory floor and an OpenCV baseline, and the
# corner finder on a whole board. Prints the ratios at the end of the run.
add_executable(bench_vision
  ${CMAKE_CURRENT_LIST_DIR}/vision/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vision/tracking_chain_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vision/chessboard_bench.cpp
  ${CMAKE_SOURCE_DIR}/tests/vision/board_render.cpp)
target_include_directories(bench_vision PRIVATE ${CMAKE_SOURCE_DIR}/tests/vision)
target_link_libraries(bench_vision PRIVATE zp_vision opencv_imgcodecs opencv_imgproc opencv_calib3d benchmark::benchmark)
zp_warnings(bench_vision)
