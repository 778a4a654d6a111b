# The stock ledger benchmark (GetOldStock and ChangStock beside raw SQLite).
add_executable(bench_stock ${CMAKE_CURRENT_LIST_DIR}/stock_bench.cpp)
target_link_libraries(bench_stock PRIVATE VekShopGen benchmark::benchmark SQLiteCpp)
