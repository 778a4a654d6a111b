# The sale bill pipeline benchmark (save of 20 and 200 lines and a delete beside raw SQLite).
add_executable(bench_sale ${CMAKE_CURRENT_LIST_DIR}/sale_bench.cpp)
target_link_libraries(bench_sale PRIVATE VekShopGen benchmark::benchmark SQLiteCpp)
