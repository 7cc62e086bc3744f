# SPDX-License-Identifier: GPL-3.0-or-later
# The readers' tests (included from CMakeLists.txt of this folder).
torvan_add_test(test_read
    test_read_support.cpp
    test_read_csv.cpp
    test_read_roundtrip.cpp
    test_raw_file.cpp
    test_read_foreign.cpp
    test_get_file_data.cpp
    test_reprocess.cpp
    LIBS torvan_files torvan_simcal)
