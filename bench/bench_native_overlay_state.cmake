orlu_bench(bench_native_overlay_state
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/native_overlay_state_bench.cpp
  DEPS orlu_native_overlay_state simdjson::simdjson)
target_compile_definitions(bench_native_overlay_state
  PRIVATE ORLU_NATIVE_OVERLAY_FIXTURES="${PROJECT_SOURCE_DIR}/tests/native_overlay/fixtures")
