# Closing the day and text messages: settling a day of 10,000 bills, the settlement list of
# five years, composing a message to 100,000 customers; each beside raw SQLite.
if(NOT TARGET benchmark::benchmark)
  find_package(benchmark REQUIRED)
endif()
add_executable(bench_care ${CMAKE_CURRENT_LIST_DIR}/care_bench.cpp)
target_include_directories(bench_care PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(bench_care PRIVATE VekCustomer benchmark::benchmark SQLiteCpp Qt6::Widgets)
