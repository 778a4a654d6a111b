# Host start to its first window, beside an empty Qt window that saves its picture.
add_executable(bench_empty_window ${CMAKE_CURRENT_LIST_DIR}/empty_window_main.cpp)
target_link_libraries(bench_empty_window PRIVATE Qt6::Widgets)
add_executable(bench_host_start ${CMAKE_CURRENT_LIST_DIR}/host_start_bench.cpp)
target_link_libraries(bench_host_start PRIVATE VekCommon)
add_dependencies(bench_host_start vekclient VekCustomer bench_empty_window)
