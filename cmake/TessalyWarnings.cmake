# Compiler warnings and Qt's string-conversion checks for the whole tree.
#
# Qt's headers come in through imported targets, so CMake passes them with
# -isystem and their own warnings stay quiet; the flags below apply to the
# project's code (and to the moc output generated from it).

option(TESSALY_WERROR "Treat compiler warnings as errors" OFF)

set(TESSALY_WARNING_FLAGS
  -Wall -Wextra
  -Wshadow
  -Wnon-virtual-dtor
  -Wold-style-cast)
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:${TESSALY_WARNING_FLAGS}>")
if(TESSALY_WERROR)
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-Werror>")
endif()

# Qt's checks on implicit string conversions: no QString from or to a
# const char* / QByteArray without naming the encoding, no QUrl from a
# QString without QUrl(...), and QStringBuilder for '+' on strings.
set(TESSALY_STRICT_QT_STRING_DEFINITIONS
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_URL_CAST_FROM_STRING
  QT_USE_QSTRINGBUILDER)

# tessaly_strict_qt_strings(<folder>...): the checks above for every target
# defined in these folders (relative to the source tree). Called once all
# targets exist.
function(tessaly_strict_qt_strings)
  foreach(dir IN LISTS ARGN)
    get_property(targets DIRECTORY ${PROJECT_SOURCE_DIR}/${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        target_compile_definitions(${target} PRIVATE ${TESSALY_STRICT_QT_STRING_DEFINITIONS})
      endif()
    endforeach()
  endforeach()
endfunction()
