# The member card ledger benchmark: a consumption and a recharge through SaveVipCardOpt,
# each beside raw SQLite running the same statements.
if(NOT TARGET benchmark::benchmark)
  find_package(benchmark REQUIRED)
endif()
add_executable(bench_card ${CMAKE_CURRENT_LIST_DIR}/card_bench.cpp)
target_link_libraries(bench_card PRIVATE VekShopGen benchmark::benchmark SQLiteCpp)
