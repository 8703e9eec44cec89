orlu_bench(bench_local_gsi SOURCES ${CMAKE_CURRENT_LIST_DIR}/local_gsi_bench.cpp DEPS orlu_local_gsi)
