# SPDX-License-Identifier: GPL-3.0-or-later
# Finding the libraries, on Debian and on Windows alike. Each ends as one target:
# inih::inih, QCustomPlot::QCustomPlot, and the packages' own (Qt6::*, CLI11::CLI11).

# inih: pkg-config where there is one (Debian); else its header and library
# (a Windows build, vcpkg or by hand); else compiled here from the source folder
# TORVAN_INIH_SOURCE_DIR (the Windows cross-build unpacks Debian's source package
# there), with the run-time options Debian's library has.
set(TORVAN_INIH_SOURCE_DIR "" CACHE PATH "inih's source folder (ini.c, ini.h), when no built library is found")
if(NOT TARGET inih::inih)
  if(TORVAN_INIH_SOURCE_DIR)
    enable_language(C)
    add_library(torvan_inih STATIC ${TORVAN_INIH_SOURCE_DIR}/ini.c)
    target_include_directories(torvan_inih SYSTEM PUBLIC ${TORVAN_INIH_SOURCE_DIR})
    # Debian's source as it stands; its warnings are not ours to mend.
    if(NOT MSVC)
      target_compile_options(torvan_inih PRIVATE -w)
    endif()
    add_library(inih::inih ALIAS torvan_inih)
  else()
    find_package(PkgConfig QUIET)
    if(PKG_CONFIG_FOUND)
      pkg_check_modules(INIH QUIET IMPORTED_TARGET inih)
    endif()
    if(INIH_FOUND)
      add_library(inih::inih INTERFACE IMPORTED)
      target_link_libraries(inih::inih INTERFACE PkgConfig::INIH)
    else()
      find_path(INIH_INCLUDE_DIR ini.h REQUIRED)
      find_library(INIH_LIBRARY NAMES inih libinih REQUIRED)
      add_library(inih::inih UNKNOWN IMPORTED)
      set_target_properties(inih::inih PROPERTIES IMPORTED_LOCATION ${INIH_LIBRARY}
                            INTERFACE_INCLUDE_DIRECTORIES ${INIH_INCLUDE_DIR})
    endif()
  endif()
endif()

# QCustomPlot: its CMake package where it ships one (Debian's QCustomPlotQt6);
# else its header and its Qt 6 library (the Windows builds, which compile it themselves).
function(torvan_find_qcustomplot)
  if(TARGET QCustomPlot::QCustomPlot)
    return()
  endif()
  find_package(QCustomPlotQt6 QUIET)
  if(TARGET QCustomPlotQt6::QCustomPlotQt6)
    add_library(QCustomPlot::QCustomPlot INTERFACE IMPORTED GLOBAL)
    target_link_libraries(QCustomPlot::QCustomPlot INTERFACE QCustomPlotQt6::QCustomPlotQt6)
    return()
  endif()
  find_path(QCUSTOMPLOT_INCLUDE_DIR qcustomplot.h REQUIRED)
  find_library(QCUSTOMPLOT_LIBRARY NAMES QCustomPlotQt6 qcustomplot-qt6 qcustomplot2 qcustomplot REQUIRED)
  add_library(QCustomPlot::QCustomPlot UNKNOWN IMPORTED GLOBAL)
  set_target_properties(QCustomPlot::QCustomPlot PROPERTIES IMPORTED_LOCATION ${QCUSTOMPLOT_LIBRARY}
                        INTERFACE_INCLUDE_DIRECTORIES ${QCUSTOMPLOT_INCLUDE_DIR})
  # A library built as a DLL wants its import side declared.
  if(WIN32)
    set_property(TARGET QCustomPlot::QCustomPlot PROPERTY INTERFACE_COMPILE_DEFINITIONS QCUSTOMPLOT_USE_LIBRARY)
  endif()
  target_link_libraries(QCustomPlot::QCustomPlot INTERFACE Qt6::Widgets Qt6::PrintSupport)
endfunction()

# CLI11 (header only): its CMake package, else its header folder
# (TORVAN_CLI11_INCLUDE_DIR, e.g. a folder that holds only Debian's CLI/ for the
# cross-build, which must not see the build machine's other headers).
function(torvan_find_cli11)
  if(TARGET CLI11::CLI11)
    return()
  endif()
  set(TORVAN_CLI11_INCLUDE_DIR "" CACHE PATH "folder holding CLI/CLI.hpp, when CLI11 has no CMake package")
  if(TORVAN_CLI11_INCLUDE_DIR)
    set(CLI11_INCLUDE_DIR ${TORVAN_CLI11_INCLUDE_DIR})
  else()
    find_package(CLI11 QUIET)
    if(NOT TARGET CLI11::CLI11)
      find_path(CLI11_INCLUDE_DIR CLI/CLI.hpp REQUIRED)
    endif()
  endif()
  if(NOT TARGET CLI11::CLI11)
    add_library(CLI11::CLI11 INTERFACE IMPORTED GLOBAL)
    target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${CLI11_INCLUDE_DIR})
  endif()
endfunction()

# GoogleTest: the installed package, or built here from a source folder
# (TORVAN_GOOGLETEST_SOURCE_DIR, Debian's googletest package for the
# cross-build) with the same compiler as the tests.
function(torvan_find_googletest)
  set(TORVAN_GOOGLETEST_SOURCE_DIR "" CACHE PATH "GoogleTest's source folder, to build it with this compiler")
  if(TORVAN_GOOGLETEST_SOURCE_DIR)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    add_subdirectory(${TORVAN_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    foreach(lib gtest gtest_main gmock gmock_main)
      if(TARGET ${lib} AND NOT TARGET GTest::${lib})
        add_library(GTest::${lib} ALIAS ${lib})
      endif()
    endforeach()
  else()
    find_package(GTest REQUIRED)
  endif()
endfunction()
