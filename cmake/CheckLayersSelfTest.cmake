# A test of the layer check itself, so that it cannot pass by checking
# nothing: over tests/layers/bad it must fail and name every offending line,
# over tests/layers/good it must pass.
#
#   cmake -DCHECK=<CheckLayers.cmake> -DFIXTURES=<tests/layers>
#         -DFORBIDDEN_QT_DIRS=<dir;dir...> -P cmake/CheckLayersSelfTest.cmake
cmake_minimum_required(VERSION 3.25)

set(common -DAREA_DEPS_FILE=${FIXTURES}/areas.cmake "-DFORBIDDEN_QT_DIRS=${FORBIDDEN_QT_DIRS}")
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURES}/bad ${common} -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(result EQUAL 0)
  message(FATAL_ERROR "the layer check passed over the bad fixture tree")
endif()
set(expected
  "core/toolkit/Bad.cpp:5:" "core/toolkit/Bad.cpp:7:" "core/toolkit/Bad.cpp:8:" "core/toolkit/Bad.cpp:9:"
  "core/toolkit/Bad.cpp:10:" "core/toolkit/Bad.cpp:11:" "core/toolkit/Bad.cpp:12:" "core/toolkit/Bad.cpp:13:"
  "core/toolkit/Bad.h:4:" "core/toolkit/Bad.h:5:" "gui/shell/Window.cpp:5:")
set(missing "")
foreach(where IN LISTS expected)
  string(FIND "${out}" "${where}" at)
  if(at EQUAL -1)
    list(APPEND missing "${where}")
  endif()
endforeach()
# Allowed includes of the bad tree must not be reported.
foreach(where "core/toolkit/Bad.cpp:2:" "core/toolkit/Bad.cpp:4:" "core/toolkit/Bad.cpp:14:" "core/web/Fine.h"
              "gui/shell/Window.cpp:2:" "gui/shell/Window.cpp:3:" "gui/shell/Window.cpp:4:")
  string(FIND "${out}" "${where}" at)
  if(NOT at EQUAL -1)
    list(APPEND missing "not ${where}")
  endif()
endforeach()
string(REGEX MATCHALL "\n[^\n]*/bad/[^\n]*:[0-9]+: " reported "\n${out}")
list(LENGTH reported count)
list(LENGTH expected want)
if(missing OR NOT count EQUAL want)
  message(FATAL_ERROR "the layer check's report over the bad fixture tree is wrong: ${count} lines reported, "
                      "${want} expected; wrong: ${missing}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURES}/good ${common} -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the layer check failed over the good fixture tree")
endif()
