# The touch-screen till's benchmark: the table plan of 200 tables drawn, a tap on a product
# tile to its line on the ticket, opening a table with a 30-item ticket, each beside raw
# SQLite reading the same rows.
if(NOT TARGET benchmark::benchmark)
  find_package(benchmark REQUIRED)
endif()
add_executable(bench_touchpos ${CMAKE_CURRENT_LIST_DIR}/touchpos_bench.cpp)
target_link_libraries(bench_touchpos PRIVATE VekShopGen benchmark::benchmark SQLiteCpp)
