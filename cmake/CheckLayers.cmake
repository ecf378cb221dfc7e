# The layer check, run as a script (no python needed):
#
#   cmake -DROOT=<src folder> [-DFORBIDDEN_QT_DIRS=<dir;dir...>]
#         [-DAREA_DEPS_FILE=<file>] -P cmake/CheckLayers.cmake
#
# Every .h/.cpp under ROOT belongs to a layer by its first folder:
#   core = 0, gui = 1, app / cli / updater = 2.
# A file must not include a project header of a higher layer
# (#include "gui/..." from core; "app/...", "cli/...", "updater/..." from
# core or gui). Files in core must moreover not include
#  - Qt Gui, Widgets or WebEngine headers: <QtGui/...>, <QtWidgets/...>,
#    <QWebEngine...>, <QWidget>, <QPixmap> and every other class header found
#    in FORBIDDEN_QT_DIRS (the installed QtGui, QtWidgets, ... folders);
#  - bare project headers ("Foo.h" without a layer and area folder).
# With AREA_DEPS_FILE (written at configure time from the link graph of the
# core libraries, see tests/CMakeLists.txt), a core file of area A may
# include "core/B/..." only if a library of A links one of B (directly or
# not): the includes follow the CMake link graph.
# Prints each offending file:line and fails when there is any.

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT OR NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "CheckLayers: ROOT must name the source folder (got '${ROOT}')")
endif()
if(AREA_DEPS_FILE)
  include("${AREA_DEPS_FILE}")  # sets TESSALY_AREA_REACHES_<area> lists
endif()

set(layer_core 0)
set(layer_gui 1)
set(layer_app 2)
set(layer_cli 2)
set(layer_updater 2)

# Qt modules a GUI-free file must not use, by include folder or name.
set(forbidden_qt_regex
    "^(QtGui|QtWidgets|QtOpenGL[A-Za-z]*|QtWebEngine[A-Za-z]*|QtWebChannel|QtQuick[A-Za-z]*|QtQml[A-Za-z]*|QtSvg[A-Za-z]*|QtPrintSupport|QtMultimedia[A-Za-z]*)(/|$)|^QWebEngine|^QWidget$|^QPixmap$|^QImage$|^QIcon$|^QApplication$|^QGuiApplication$")

file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/*.h" "${ROOT}/*.cpp")
list(SORT files)
set(problems 0)
set(checked 0)
foreach(rel IN LISTS files)
  string(REGEX MATCH "^[^/]+" top "${rel}")
  if(NOT DEFINED layer_${top})
    continue()  # not in a layer folder
  endif()
  set(layer ${layer_${top}})
  set(area "")
  if(top STREQUAL "core")
    string(REGEX MATCH "^core/([^/]+)/" _ "${rel}")
    set(area "${CMAKE_MATCH_1}")
  endif()
  math(EXPR checked "${checked} + 1")

  file(READ "${ROOT}/${rel}" content)
  # One list element per line; characters with a meaning in CMake lists
  # are taken out first (they never matter in an include line).
  string(REPLACE "\\" "/" content "${content}")
  string(REPLACE ";" ":" content "${content}")
  string(REPLACE "[" "(" content "${content}")
  string(REPLACE "]" ")" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]*)[\">]")
      continue()
    endif()
    set(kind "${CMAKE_MATCH_1}")
    set(header "${CMAKE_MATCH_2}")
    set(where "${ROOT}/${rel}:${number}")
    if(kind STREQUAL "\"")
      string(REGEX MATCH "^[^/]+" first "${header}")
      if(DEFINED layer_${first} AND header MATCHES "/")
        if(layer_${first} GREATER layer)
          message("${where}: ${top} (layer ${layer}) includes \"${header}\" of ${first} (layer ${layer_${first}})")
          math(EXPR problems "${problems} + 1")
        elseif(top STREQUAL "core" AND first STREQUAL "core" AND AREA_DEPS_FILE)
          string(REGEX MATCH "^core/([^/]+)/" _ "${header}")
          set(to "${CMAKE_MATCH_1}")
          if(NOT to STREQUAL area AND NOT to IN_LIST TESSALY_AREA_REACHES_${area})
            message("${where}: core/${area} includes \"${header}\", but no library of core/${area} links one of core/${to}")
            math(EXPR problems "${problems} + 1")
          endif()
        endif()
      elseif(top STREQUAL "core" AND NOT header MATCHES "/" AND NOT header MATCHES "^moc_|\\.moc$")
        message("${where}: core includes the bare project header \"${header}\" (name it with its layer and area folder)")
        math(EXPR problems "${problems} + 1")
      endif()
    elseif(top STREQUAL "core")
      set(bad FALSE)
      if(header MATCHES "${forbidden_qt_regex}")
        set(bad TRUE)
      elseif(header MATCHES "^Q[A-Za-z0-9_]*$")
        foreach(dir IN LISTS FORBIDDEN_QT_DIRS)
          if(EXISTS "${dir}/${header}")
            set(bad TRUE)
            break()
          endif()
        endforeach()
      endif()
      if(bad)
        message("${where}: core (GUI-free) includes the Qt GUI header <${header}>")
        math(EXPR problems "${problems} + 1")
      endif()
    endif()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "CheckLayers: no source file found under ${ROOT}")
endif()
if(problems GREATER 0)
  message(FATAL_ERROR "CheckLayers: ${problems} include(s) break the layer rules (${checked} files checked)")
endif()
message(STATUS "CheckLayers: ${checked} files follow the layer rules")
