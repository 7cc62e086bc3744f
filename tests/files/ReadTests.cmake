# SPDX-License-Identifier: GPL-3.0-or-later
# The readers' tests (included from CMakeLists.txt of this folder).
torvan_add_test(test_read
    test_read_support.cpp
    test_read_csv.cpp
    test_read_roundtrip.cpp
    test_raw_file.cpp
    test_read_foreign.cpp
    test_get_file_data.cpp
    test_read_limits.cpp
    test_read_truncated.cpp
    LIBS torvan_files torvan_simcal)
# What the session adds: the raw data file owed by a raw download, the summary
# of each data set read, and reprocessing with the LED table's codes.
torvan_add_test(test_read_session
    test_read_session.cpp
    test_reprocess.cpp
    LIBS torvan_files torvan_session torvan_simcal)

# The convert and reprocess commands, run as the operator runs them.
if(TARGET torvan-cli)
  torvan_add_test(test_cli_files test_cli_files.cpp LIBS torvan_files torvan_session torvan_simcal)
  add_dependencies(test_cli_files torvan-cli)
  target_compile_definitions(test_cli_files PRIVATE
      TORVAN_CLI="$<TARGET_FILE:torvan-cli>"
      TORVAN_INI_TEMPLATE="${CMAKE_SOURCE_DIR}/templates/Torvan_6_0.ini")
endif()
