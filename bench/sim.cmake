# The simulator's frame cost: one rendered frame must stay well inside the 33 ms of a 30 fps
# scenario on a busy two-core machine.
if(TARGET zp_sim)
  add_executable(bench_sim ${CMAKE_CURRENT_LIST_DIR}/sim/scene_render_bench.cpp)
  target_link_libraries(bench_sim PRIVATE zp_sim benchmark::benchmark)
  target_compile_definitions(bench_sim PRIVATE ZP_BENCH_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  zp_warnings(bench_sim)
endif()
