# The member card windows benchmark: reading a card into the card window by number and by
# telephone, and the card operation list of a month, each beside raw SQLite reading the same.
if(NOT TARGET benchmark::benchmark)
  find_package(benchmark REQUIRED)
endif()
add_executable(bench_card_windows ${CMAKE_CURRENT_LIST_DIR}/card_windows_bench.cpp)
target_link_libraries(bench_card_windows PRIVATE VekShopGen benchmark::benchmark SQLiteCpp)
