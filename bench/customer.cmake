# The customer record benchmark: the customer list search through GetCustList and a rename
# with its cascade, each beside the same statements in raw SQLite.
if(NOT TARGET benchmark::benchmark)
  find_package(benchmark REQUIRED)
endif()
add_executable(bench_customer ${CMAKE_CURRENT_LIST_DIR}/customer_bench.cpp)
target_link_libraries(bench_customer PRIVATE VekShopGen benchmark::benchmark SQLiteCpp)
