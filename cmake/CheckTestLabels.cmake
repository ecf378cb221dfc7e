# Every CTest entry of a build tree carries exactly one of the category
# labels (extra labels are free):
#   unit     fast, no display, no network, no browser
#   net      loopback servers or a proxy
#   gui      widgets or the embedded browser
#   e2e      whole harvests
#   install  installing or packaging
#
#   cmake -DCTEST=<ctest> -DBINARY_DIR=<build tree> -P cmake/CheckTestLabels.cmake
cmake_minimum_required(VERSION 3.25)

set(categories unit net gui e2e install)
execute_process(COMMAND ${CTEST} --show-only=json-v1 WORKING_DIRECTORY ${BINARY_DIR}
                RESULT_VARIABLE result OUTPUT_VARIABLE json ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ctest --show-only failed in ${BINARY_DIR}: ${error}")
endif()
string(JSON count LENGTH "${json}" tests)
if(count EQUAL 0)
  message(FATAL_ERROR "no CTest entry found in ${BINARY_DIR}")
endif()
set(problems "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${json}" tests ${i} name)
  set(labels "")
  string(JSON nprops ERROR_VARIABLE none LENGTH "${json}" tests ${i} properties)
  if(NOT none AND nprops GREATER 0)
    math(EXPR plast "${nprops} - 1")
    foreach(p RANGE ${plast})
      string(JSON pname GET "${json}" tests ${i} properties ${p} name)
      if(pname STREQUAL "LABELS")
        string(JSON nlabels LENGTH "${json}" tests ${i} properties ${p} value)
        math(EXPR llast "${nlabels} - 1")
        foreach(l RANGE ${llast})
          string(JSON label GET "${json}" tests ${i} properties ${p} value ${l})
          list(APPEND labels ${label})
        endforeach()
      endif()
    endforeach()
  endif()
  set(found "")
  foreach(label IN LISTS labels)
    if(label IN_LIST categories)
      list(APPEND found ${label})
    endif()
  endforeach()
  list(LENGTH found nfound)
  if(NOT nfound EQUAL 1)
    list(APPEND problems "${name} (labels: ${labels})")
  endif()
endforeach()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "CTest entries without exactly one of the labels ${categories}:\n  ${text}\n"
                      "Give each one a LABELS property (tests/CMakeLists.txt explains the labels).")
endif()
message(STATUS "${count} CTest entries, each labelled with one of ${categories}")
