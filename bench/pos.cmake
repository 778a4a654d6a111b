# The till's benchmark: a scanned line, the checkout of a 10-line ticket and the list of
# 1,000 suspended tickets, each beside raw SQLite.
if(NOT TARGET benchmark::benchmark)
  find_package(benchmark REQUIRED)
endif()
add_executable(bench_pos ${CMAKE_CURRENT_LIST_DIR}/pos_bench.cpp)
target_link_libraries(bench_pos PRIVATE VekShopGen benchmark::benchmark SQLiteCpp)
