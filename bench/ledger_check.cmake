# The ledger self-check over a whole large shop.
add_executable(bench_ledger_check ${CMAKE_CURRENT_LIST_DIR}/ledger_check_bench.cpp)
target_link_libraries(bench_ledger_check PRIVATE VekShopGen benchmark::benchmark SQLiteCpp)
