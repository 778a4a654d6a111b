# The order windows' benchmark: the order list's first page with its totals, the price refresh
# of 1,000 orders and a customer's statement of 500 open bills, each beside raw SQLite.
if(NOT TARGET benchmark::benchmark)
  find_package(benchmark REQUIRED)
endif()
add_executable(bench_orders ${CMAKE_CURRENT_LIST_DIR}/order_bench.cpp)
target_link_libraries(bench_orders PRIVATE VekShopGen benchmark::benchmark SQLiteCpp)
