# orlu_module(NAME SOURCES ... [DEPS ...] [PRIVATE_DEPS ...]): a static library orlu_NAME of one
# back-end module. Its headers are included as "folder/file.h" from src/. DEPS are part of its
# interface; PRIVATE_DEPS only of its implementation.
function(orlu_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(orlu_${name} STATIC ${ARG_SOURCES})
  target_include_directories(orlu_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${ORLU_GENERATED_DIR})
  target_link_libraries(orlu_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  orlu_strict(orlu_${name})
endfunction()

# orlu_executable_links(TARGET): an executable of ours exports no symbols. GTK and WebKit bring
# gmodule's pkg-config flags, whose --export-dynamic lets plugins look up the program's functions
# by name; nothing here does, and the exports (thousands of names) only make the file larger and
# every symbol look-up of every library at start-up slower. The linker takes the last of the two
# flags, and link items come after the options that carry gmodule's.
function(orlu_executable_links target)
  target_link_libraries(${target} PRIVATE -Wl,--no-export-dynamic)
endfunction()

# orlu_test(NAME SOURCES ... [DEPS ...]): a GoogleTest executable registered with ctest.
function(orlu_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  orlu_executable_links(${name})
  orlu_strict(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${ARG_PROPERTIES})
endfunction()

# orlu_gui_test(NAME SOURCES ... [DEPS ...] [PROPERTIES ...]): an orlu_test that opens GTK or
# WebKit windows. GTK and WebKit keep process-lifetime allocations that the leak checker would
# report, and their own undefined behaviour is suppressed by tests/shell/gui_ubsan.supp.
function(orlu_gui_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PROPERTIES" ${ARGN})
  orlu_test(${name} SOURCES ${ARG_SOURCES} DEPS ${ARG_DEPS}
    PROPERTIES ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
               ENVIRONMENT_MODIFICATION
               # No accessibility service runs for the tests, and without a session bus the
               # toolkit's bridge forks for dbus-launch, which a sanitized process can hang in.
               NO_AT_BRIDGE=set:1
               UBSAN_OPTIONS=set:suppressions=${PROJECT_SOURCE_DIR}/tests/shell/gui_ubsan.supp
               ${ARG_PROPERTIES})
endfunction()

# orlu_bench(NAME SOURCES ... [DEPS ...]): a Google Benchmark executable under bench/.
function(orlu_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # Benchmarks share the tests' helpers (tests/testing/).
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  orlu_executable_links(${name})
  orlu_strict(${name})
endfunction()
