orlu_bench(bench_native_overlay_renderer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/native_overlay_view_bench.cpp
  DEPS orlu_native_overlay_renderer orlu_native_overlay_state)
target_include_directories(bench_native_overlay_renderer PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(bench_native_overlay_renderer
  PRIVATE ORLU_NATIVE_OVERLAY_FIXTURES="${PROJECT_SOURCE_DIR}/tests/native_overlay/fixtures")
