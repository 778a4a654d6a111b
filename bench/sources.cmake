# The large demo shop generator and the adapter benchmark. Benchmarks are programs, not
# tests: nothing here is registered with CTest.
if(NOT TARGET benchmark::benchmark)
  find_package(benchmark REQUIRED)
endif()

add_library(VekShopGen STATIC ${CMAKE_CURRENT_LIST_DIR}/shop_generator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bench_shop.cpp ${CMAKE_CURRENT_LIST_DIR}/bench_runtime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/row_capture.cpp)
target_include_directories(VekShopGen PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(VekShopGen PUBLIC VekCustomer)

add_executable(vek_gen_shop ${CMAKE_CURRENT_LIST_DIR}/gen_shop_main.cpp)
target_link_libraries(vek_gen_shop PRIVATE VekShopGen)

add_executable(bench_db_adapter ${CMAKE_CURRENT_LIST_DIR}/db_adapter_bench.cpp)
target_link_libraries(bench_db_adapter PRIVATE VekShopGen benchmark::benchmark SQLiteCpp)
