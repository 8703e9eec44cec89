orlu_bench(bench_console_status SOURCES ${CMAKE_CURRENT_LIST_DIR}/console_status_bench.cpp
  DEPS orlu_console_status)
