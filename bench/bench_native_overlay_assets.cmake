find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
orlu_bench(bench_native_overlay_assets
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/native_overlay_assets_bench.cpp
          ${PROJECT_SOURCE_DIR}/tests/native_overlay/assets/image_fixtures.cpp
  DEPS orlu_native_overlay_renderer orlu_native_overlay_avatar_cache orlu_native_overlay_assets
       orlu_platform_graphics orlu_platform_image nlohmann_json::nlohmann_json PNG::PNG JPEG::JPEG)
target_include_directories(bench_native_overlay_assets PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(bench_native_overlay_assets PRIVATE
  ORLU_NATIVE_OVERLAY_FIXTURES="${PROJECT_SOURCE_DIR}/tests/native_overlay/fixtures")
