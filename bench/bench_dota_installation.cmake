orlu_bench(bench_dota_installation
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dota_installation_bench.cpp DEPS orlu_dota_installation)
