orlu_bench(bench_support SOURCES ${CMAKE_CURRENT_LIST_DIR}/support_bench.cpp DEPS orlu_support)
