# Precompiled headers for the targets whose sources spend most of their compile time parsing
# the same headers (gtest, Qt Widgets, the standard library): each header is parsed once per
# group of targets instead of once per source. The sanitizer builds turn them off, so that a
# source that leaves out an include it needs still fails to compile there.
option(STEPTRACE_PCH "Precompile the headers the test suites and the windows share" ON)

set(STEPTRACE_PCH_STD <algorithm> <chrono> <cstdint> <filesystem> <fstream> <functional>
                      <memory> <optional> <string> <vector>)
set(STEPTRACE_PCH_QT <QAction> <QApplication> <QFile> <QLabel> <QPushButton> <QString>
                     <QTimer> <QWidget>)

# steptrace_precompile(TARGET GROUP HEADERS...): TARGET compiles its sources on the headers of
# GROUP. The first target of a group precompiles HEADERS; the others reuse its precompiled
# header, so a group's targets must agree on their compile flags and on the macros the headers
# read (gcc's -Winvalid-pch says when they do not).
function(steptrace_precompile target group)
  if(NOT STEPTRACE_PCH OR NOT TARGET ${target})
    return()
  endif()
  get_property(donor GLOBAL PROPERTY STEPTRACE_PCH_${group})
  if(donor)
    target_precompile_headers(${target} REUSE_FROM ${donor})
  else()
    target_precompile_headers(${target} PRIVATE ${ARGN})
    set_property(GLOBAL PROPERTY STEPTRACE_PCH_${group} ${target})
  endif()
endfunction()
