# The Windows build's tests: the unit tests, the end-to-end tests under Wine
# (each case an entry of its own), and the program on a real console in a
# tmux pane. Every Windows program runs through wine_run.sh, in one prefix,
# which the fixture's resident process keeps warm for the length of the run.
set(windows_test_links -static)
target_link_options(sum64_tests PRIVATE ${windows_test_links})
target_link_options(sum64_diagnostics_probe PRIVATE ${windows_test_links})

add_executable(wine_resident windows/wine_resident.cpp)
target_link_options(wine_resident PRIVATE ${windows_test_links})

# The debug-help library is never taken from beside the program.
add_library(planted_library SHARED windows/planted_library_windows.cpp)
set_target_properties(planted_library PROPERTIES PREFIX "" OUTPUT_NAME planted)
target_include_directories(planted_library PRIVATE ${PROJECT_SOURCE_DIR})
target_link_options(planted_library PRIVATE ${windows_test_links})
target_compile_definitions(sum64_end_to_end_tests PRIVATE SUM64_PLANTED_LIBRARY="$<TARGET_FILE:planted_library>")
add_dependencies(sum64_end_to_end_tests planted_library)

# One prefix for every Windows test, booted once and kept warm by the
# fixture's resident process; the end-to-end cases need their Windows
# parent's handles, so each runs as a Windows program itself.
set(wine_prefix ${CMAKE_CURRENT_BINARY_DIR}/wine-prefix)
set(wine_run ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine_run.sh)
foreach(target sum64_end_to_end_tests sum64_diagnostics_end_to_end_tests)
  # The system texts are compared trimmed, as the streams trim them.
  target_link_libraries(${target} PRIVATE sum64_core)
  target_link_options(${target} PRIVATE ${windows_test_links})
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${wine_run};--no-input;${wine_prefix}")
  sum64_discover_tests(${target} NEEDS wine DISCOVERY_TIMEOUT 120 LABELS process
    PROPERTIES FIXTURES_REQUIRED wine_end_to_end TIMEOUT 120)
endforeach()
add_test(NAME wine_end_to_end_start COMMAND ${wine_run} --start ${wine_prefix} $<TARGET_FILE:wine_resident>)
add_test(NAME wine_end_to_end_end COMMAND ${wine_run} --end ${wine_prefix})
set_tests_properties(wine_end_to_end_start PROPERTIES FIXTURES_SETUP wine_end_to_end LABELS process)
set_tests_properties(wine_end_to_end_end PROPERTIES FIXTURES_CLEANUP wine_end_to_end LABELS process)

# The unit tests in one run: a Wine start for each would cost more than them.
add_test(NAME windows_unit_tests
  COMMAND ${wine_run} --no-input ${wine_prefix} $<TARGET_FILE:sum64_tests> --gtest_brief=1)
set_tests_properties(windows_unit_tests PROPERTIES TIMEOUT 600 LABELS unit FIXTURES_REQUIRED wine_end_to_end)
# The program on a real console, one case a pane, and the status that the
# shell sees of a stack overflow: in the same warm prefix.
foreach(case sum-on-enter sum-on-ctrl-z-twice bad-token)
  add_test(NAME windows_console.${case}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/console_tmux_test.sh $<TARGET_FILE:sum64> ${wine_prefix} ${case})
  # Keys typed into the pane race with a busy machine: the console tests run alone.
  set_tests_properties(windows_console.${case} PROPERTIES RUN_SERIAL TRUE)
  list(APPEND windows_console_tests windows_console.${case})
endforeach()
add_test(NAME windows_stack_overflow
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/windows_stack_overflow_test.sh $<TARGET_FILE:sum64_diagnostics_probe>
    ${wine_prefix})
set_tests_properties(${windows_console_tests} windows_stack_overflow
  PROPERTIES TIMEOUT 300 LABELS process FIXTURES_REQUIRED wine_end_to_end)
# The PDB names no path of this machine.
add_test(NAME windows_pdb_holds_no_build_path
  COMMAND sh -c "! grep -qaF \"$1\" \"$2\"" sh ${PROJECT_SOURCE_DIR} $<TARGET_FILE_DIR:sum64>/sum64.pdb)
# The trace's names come from the PDB beside the program, and from no other;
# the probe's PDB is that of another build.
add_test(NAME windows_pdb_trace
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/windows_pdb_trace_test.sh ${PROJECT_SOURCE_DIR} $<TARGET_FILE:sum64>
    $<TARGET_FILE_DIR:sum64_diagnostics_probe>/sum64_diagnostics_probe.pdb ${CMAKE_OBJDUMP} ${wine_prefix})
set_tests_properties(windows_pdb_trace PROPERTIES TIMEOUT 300 LABELS process FIXTURES_REQUIRED wine_end_to_end)
# The PDB's names are written as safe text, as the POSIX build's are.
add_test(NAME windows_safe_text
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/windows_safe_text_test.sh $<TARGET_FILE:sum64> ${wine_prefix})
set_tests_properties(windows_safe_text PROPERTIES TIMEOUT 300 LABELS process FIXTURES_REQUIRED wine_end_to_end)
# The header's positions are the source's, as in the POSIX build.
add_test(NAME windows_failure_positions
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/documents/failure_positions_test.sh ${PROJECT_SOURCE_DIR} $<TARGET_FILE:sum64>
    ${wine_run} ${wine_prefix})
set_tests_properties(windows_failure_positions PROPERTIES TIMEOUT 300 LABELS process FIXTURES_REQUIRED wine_end_to_end)

# The zip holds the stripped program with its resources, its texts and notices.
add_test(NAME windows_package
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/windows_package_test.sh ${PROJECT_BINARY_DIR} ${SUM64_VERSION}
    ${CMAKE_OBJDUMP} ${CMAKE_RC_COMPILER} ${wine_prefix})
set_tests_properties(windows_package PROPERTIES TIMEOUT 300 LABELS process FIXTURES_REQUIRED wine_end_to_end)
# Without Wine, or a tool beside it, each of these skips itself, saying why.
set_tests_properties(wine_end_to_end_start wine_end_to_end_end windows_unit_tests ${windows_console_tests} windows_stack_overflow
  windows_pdb_trace windows_safe_text windows_failure_positions windows_package PROPERTIES SKIP_RETURN_CODE 77)
# Two builds from clean clones give the same zip.
add_test(NAME windows_reproducible_package
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packages/reproducible_packages_test.sh ${PROJECT_SOURCE_DIR} windows)
set_tests_properties(windows_reproducible_package PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600 LABELS source_slow)
