orlu_bench(bench_command_path
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/command_path_bench.cpp
  DEPS orlu_app_core simdjson::simdjson)
target_compile_definitions(bench_command_path
  PRIVATE ORLU_NATIVE_OVERLAY_FIXTURES="${PROJECT_SOURCE_DIR}/tests/native_overlay/fixtures")
