# SPDX-License-Identifier: GPL-3.0-or-later
# The fuzz targets' bodies, plain C++: the fuzz programs call them, and the
# reliability tests replay stored inputs through them. Their support (scratch
# files, fingerprints of a data set) needs only the processing library, so the
# bad-input tests use it in the build without Qt as well.
include_guard(GLOBAL)
add_library(torvan_fuzz_support STATIC ${CMAKE_SOURCE_DIR}/fuzz/FuzzSupport.cpp)
target_include_directories(torvan_fuzz_support PUBLIC ${CMAKE_SOURCE_DIR}/fuzz ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
target_link_libraries(torvan_fuzz_support PUBLIC torvan_common torvan_processing)
if(NOT TARGET torvan_session)
  return()
endif()
add_library(torvan_fuzz_bodies STATIC ${CMAKE_SOURCE_DIR}/fuzz/FuzzTargets.cpp)
target_link_libraries(torvan_fuzz_bodies PUBLIC torvan_fuzz_support torvan_session torvan_files torvan_config torvan_device
    torvan_discovery torvan_processing torvan_simcal)
