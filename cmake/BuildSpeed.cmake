# What makes a first build shorter: ccache when it is installed, and precompiled headers.
#
# ccache: used when present, through the compiler launcher only (nothing else changes when it
# is missing). A launcher given on the command line (-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# becomes the same. Sources compiled against a precompiled header are cached only when
# ccache ignores the header's time macros and the macros defined before it; the launcher
# script sets that (CCACHE_SLOPPINESS: the ccache of Debian 12 takes no settings on its
# command line) and removes a precompiled header about to be made again.
find_program(CCACHE_PROGRAM ccache)
option(READERDESK_CCACHE "Compile through ccache when it is installed" ON)
if(READERDESK_CCACHE AND CCACHE_PROGRAM AND
   (NOT CMAKE_CXX_COMPILER_LAUNCHER OR CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache$"))
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_SOURCE_DIR}/cmake/ccache-launcher.sh ${CCACHE_PROGRAM})
endif()

# Precompiled headers: the Qt and standard headers nearly every source of a layer includes,
# compiled once. The libraries in the same build configuration share one precompiled header
# (the first one named builds it); the window's widgets library has one of its own, with
# the widget headers. READERDESK_PCH=OFF compiles without them (the code never relies on them:
# each source includes what it uses).
option(READERDESK_PCH "Precompiled headers for the libraries built on Qt" ON)
set(READERDESK_PCH_HEADERS
    <QByteArray> <QDateTime> <QElapsedTimer> <QHostAddress> <QJsonArray> <QJsonDocument>
    <QJsonObject> <QList> <QObject> <QString> <QStringList> <QTimer>
    <algorithm> <functional> <memory> <optional> <vector>)
set(READERDESK_PCH_WIDGET_HEADERS
    <QCheckBox> <QComboBox> <QGridLayout> <QGroupBox> <QHBoxLayout> <QLabel> <QLineEdit>
    <QPushButton> <QSpinBox> <QVBoxLayout> <QWidget>)

#   readerdesk_precompiled_headers(first other...)   first builds it, the others reuse it
#   readerdesk_precompiled_headers(target WIDGETS)   a header of its own, widgets included
function(readerdesk_precompiled_headers first)
  if(NOT READERDESK_PCH)
    return()
  endif()
  cmake_parse_arguments(P "WIDGETS" "" "" ${ARGN})
  if(P_WIDGETS)
    target_precompile_headers(${first} PRIVATE ${READERDESK_PCH_HEADERS} ${READERDESK_PCH_WIDGET_HEADERS})
  else()
    target_precompile_headers(${first} PRIVATE ${READERDESK_PCH_HEADERS})
  endif()
  foreach(target ${P_UNPARSED_ARGUMENTS})
    target_precompile_headers(${target} REUSE_FROM ${first})
  endforeach()
endfunction()
