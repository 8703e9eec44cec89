orlu_bench(bench_keyvalues SOURCES ${CMAKE_CURRENT_LIST_DIR}/keyvalues_bench.cpp DEPS orlu_support)
