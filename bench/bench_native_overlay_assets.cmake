find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
orlu_bench(bench_native_overlay_assets
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/native_overlay_assets_bench.cpp
          ${PROJECT_SOURCE_DIR}/tests/native_overlay/assets/image_fixtures.cpp
  DEPS orlu_native_overlay_assets orlu_platform_image PNG::PNG JPEG::JPEG)
target_include_directories(bench_native_overlay_assets PRIVATE ${PROJECT_SOURCE_DIR}/tests)
