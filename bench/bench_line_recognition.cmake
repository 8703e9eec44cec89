orlu_bench(bench_line_recognition SOURCES ${CMAKE_CURRENT_LIST_DIR}/line_recognition_bench.cpp
           DEPS orlu_console_status)
