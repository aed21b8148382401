# The Windows build's tests: the unit tests, the built program run under Wine
# by a driver of our own, and on a real console in a tmux pane. Wine is kept
# warm for the length of each run by one resident process.
set(windows_test_links -static)
target_link_options(sum64_tests PRIVATE ${windows_test_links})

add_executable(windows_driver windows/windows_driver.cpp windows/run_program_windows.cpp support/end_to_end_cases.cpp
  windows/diagnostics_end_to_end_windows.cpp support/report_endings.cpp)
target_link_libraries(windows_driver PRIVATE sum64_core)
target_compile_options(windows_driver PRIVATE -municode)
target_link_options(windows_driver PRIVATE -municode ${windows_test_links})

target_link_options(sum64_diagnostics_probe PRIVATE ${windows_test_links})

add_executable(wine_resident windows/wine_resident.cpp)
target_link_options(wine_resident PRIVATE ${windows_test_links})

set(wine_tools $<TARGET_FILE:sum64> $<TARGET_FILE:wine_resident>)
# The unit tests in one run: a Wine start for each would cost more than them.
add_test(NAME windows_unit_tests
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/run_windows_unit_tests.sh $<TARGET_FILE:sum64_tests>
    $<TARGET_FILE:wine_resident> ${CMAKE_CURRENT_BINARY_DIR}/wine-unit-tests)
set_tests_properties(windows_unit_tests PROPERTIES TIMEOUT 600 LABELS unit)
add_test(NAME windows_end_to_end
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/run_windows_tests.sh ${wine_tools} $<TARGET_FILE:windows_driver>
    ${CMAKE_CURRENT_BINARY_DIR}/wine-end-to-end $<TARGET_FILE:sum64_diagnostics_probe>)
add_test(NAME windows_console
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/console_tmux_test.sh ${wine_tools} ${CMAKE_CURRENT_BINARY_DIR}/wine-console)
add_test(NAME windows_stack_overflow
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/windows_stack_overflow_test.sh $<TARGET_FILE:sum64_diagnostics_probe>
    $<TARGET_FILE:wine_resident> ${CMAKE_CURRENT_BINARY_DIR}/wine-stack-overflow)

# The debug-help library is never taken from beside the program.
add_library(planted_library SHARED windows/planted_library_windows.cpp)
set_target_properties(planted_library PROPERTIES PREFIX "" OUTPUT_NAME planted)
target_include_directories(planted_library PRIVATE ${PROJECT_SOURCE_DIR})
target_link_options(planted_library PRIVATE ${windows_test_links})
add_test(NAME windows_planted_library
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/windows_planted_library_test.sh $<TARGET_FILE:sum64>
    $<TARGET_FILE:planted_library> $<TARGET_FILE:wine_resident> ${CMAKE_CURRENT_BINARY_DIR}/wine-planted-library)
set_tests_properties(windows_end_to_end windows_console windows_stack_overflow windows_planted_library
  PROPERTIES TIMEOUT 300 LABELS process)

# Failure positions and debug names must not carry this machine's paths.
add_test(NAME windows_program_holds_no_build_path
  COMMAND sh -c "! grep -qaF \"$1\" \"$2\"" sh ${PROJECT_SOURCE_DIR} $<TARGET_FILE:sum64>)
add_test(NAME windows_pdb_holds_no_build_path
  COMMAND sh -c "! grep -qaF \"$1\" \"$2\"" sh ${PROJECT_SOURCE_DIR} $<TARGET_FILE_DIR:sum64>/sum64.pdb)
# The trace's names come from the PDB beside the program, and from no other;
# the probe's PDB is that of another build.
add_test(NAME windows_pdb_trace
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/windows_pdb_trace_test.sh ${PROJECT_SOURCE_DIR} $<TARGET_FILE:sum64>
    $<TARGET_FILE_DIR:sum64_diagnostics_probe>/sum64_diagnostics_probe.pdb ${CMAKE_OBJDUMP} $<TARGET_FILE:wine_resident>
    ${CMAKE_CURRENT_BINARY_DIR}/wine-pdb-trace)
set_tests_properties(windows_pdb_trace PROPERTIES TIMEOUT 300 LABELS process)
# The header's positions are the source's, as in the POSIX build.
add_test(NAME windows_failure_positions
  COMMAND bash -c "source \"$1\" && start_wine_session \"$2\" \"$3\" && \"$4\" \"$5\" \"$6\" wine" bash
    ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine_session.sh ${CMAKE_CURRENT_BINARY_DIR}/wine-failure-positions
    $<TARGET_FILE:wine_resident> ${CMAKE_CURRENT_SOURCE_DIR}/documents/failure_positions_test.sh ${PROJECT_SOURCE_DIR}
    $<TARGET_FILE:sum64>)
set_tests_properties(windows_failure_positions PROPERTIES TIMEOUT 300 LABELS process)
# Keys typed into the pane race with a busy machine: the console test runs alone.
set_tests_properties(windows_console PROPERTIES RUN_SERIAL TRUE)

# The zip holds the stripped program with its resources, its texts and notices.
add_test(NAME windows_package
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/windows_package_test.sh ${PROJECT_BINARY_DIR} ${PROJECT_VERSION}
    ${CMAKE_OBJDUMP} ${CMAKE_RC_COMPILER} $<TARGET_FILE:wine_resident> ${CMAKE_CURRENT_BINARY_DIR}/wine-package)
set_tests_properties(windows_package PROPERTIES TIMEOUT 300 LABELS process)
# Two builds from clean clones give the same zip.
add_test(NAME windows_reproducible_package
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packages/reproducible_packages_test.sh ${PROJECT_SOURCE_DIR} windows)
set_tests_properties(windows_reproducible_package PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600 LABELS source_slow)
