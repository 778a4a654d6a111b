# The sale windows' benchmark: a scanned line, opening a 200-line bill, the sale list's
# first page and a month's footer, each beside raw SQLite.
if(NOT TARGET benchmark::benchmark)
  find_package(benchmark REQUIRED)
endif()
add_executable(bench_sale_editor ${CMAKE_CURRENT_LIST_DIR}/sale_editor_bench.cpp)
target_link_libraries(bench_sale_editor PRIVATE VekShopGen benchmark::benchmark SQLiteCpp)
