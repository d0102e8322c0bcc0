# Helpers that keep each folder's CMakeLists short.  Sources are gathered by
# glob (re-checked at build time) so that adding a class means adding its two
# files, nothing else.

# The layers of src/ (docs/ARCHITECTURE.md) hold by a check, not by
# discipline: scripts/check-includes runs whenever a source changed, and
# every library waits for it, so an include of a library above fails the
# build before anything compiles.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(GLOB_RECURSE scrivane_layered_sources CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/*.h ${PROJECT_SOURCE_DIR}/src/*.cpp
  ${PROJECT_SOURCE_DIR}/tests/*.h ${PROJECT_SOURCE_DIR}/tests/*.cpp
  ${PROJECT_SOURCE_DIR}/bench/*.h ${PROJECT_SOURCE_DIR}/bench/*.cpp)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/include_layers.checked
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/check-includes
  COMMAND ${CMAKE_COMMAND} -E touch ${PROJECT_BINARY_DIR}/include_layers.checked
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/check-includes ${scrivane_layered_sources}
  COMMENT "Checking that each library includes only the libraries below it"
  VERBATIM)
add_custom_target(include_layers ALL DEPENDS ${PROJECT_BINARY_DIR}/include_layers.checked)

# Precompiled headers: the standard library's, Qt's and the test and
# benchmark frameworks' headers that most sources of a target read, parsed
# once a target rather than once a source.  Parsing them is most of what
# compiling a source costs here (Qt's string classes alone about a quarter),
# more than the code generation.  Only headers from outside the tree: a
# change to our own rebuilds what includes it, no more.  A target of fewer
# sources than scrivane_pch_min_sources parses them faster than it would
# build the precompiled header.
option(SCRIVANE_PCH "Precompile the common headers from outside the tree, target by target" ON)
set(scrivane_pch_min_sources 3)
set(scrivane_pch_std <algorithm> <array> <atomic> <cmath> <cstddef> <cstdint> <cstring> <functional>
  <limits> <map> <memory> <mutex> <optional> <span> <string> <string_view> <utility> <vector>)
set(scrivane_pch_qt <QByteArray> <QDateTime> <QDebug> <QHash> <QImage> <QList> <QMap> <QObject> <QString>
  <QStringList> <QVariant>)
set(scrivane_pch_widgets <QAction> <QApplication> <QMouseEvent> <QPainter> <QWidget>)
set(scrivane_pch_gtest <gtest/gtest.h>)
set(scrivane_pch_qttest <QTest>)
set(scrivane_pch_benchmark <benchmark/benchmark.h>)
if(SCRIVANE_PCH AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # clang stamps the header with the time it was made, which would keep
  # ccache from ever reusing what used it.
  add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()

# scrivane_precompile(<target> <sets...>)
# Precompiles for <target> the headers of each named set (std, qt, widgets,
# gtest, qttest, benchmark: scrivane_pch_<set> above).
function(scrivane_precompile target)
  if(NOT SCRIVANE_PCH)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  if(count LESS scrivane_pch_min_sources)
    return()
  endif()
  set(headers)
  foreach(set IN LISTS ARGN)
    list(APPEND headers ${scrivane_pch_${set}})
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# scrivane_library(<name> DIR <folder> [DEPS <targets...>] [EXCLUDE <files>] [MOC]
#                  [PRECOMPILE <sets...>])
# A static library of every .cpp directly inside <folder> (but the excluded
# ones); an interface library while the folder has no source yet.  MOC turns
# on Qt's meta-object compiler for the target; PRECOMPILE names the sets of
# headers it precompiles (scrivane_precompile).
function(scrivane_library name)
  cmake_parse_arguments(ARG "MOC" "DIR" "DEPS;EXCLUDE;PRECOMPILE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
  file(GLOB headers CONFIGURE_DEPENDS "${ARG_DIR}/*.h")
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources "${ARG_DIR}/${excluded}")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources} ${headers})
    if(ARG_MOC)
      set_target_properties(${name} PROPERTIES AUTOMOC ON)
    endif()
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    add_dependencies(${name} include_layers)
    scrivane_precompile(${name} ${ARG_PRECOMPILE})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# scrivane_test(<name> DIR <folder> [DEPS <targets...>] [QT] [SHARDS <n>] [COST <c>]
#               [OPTIMISED])
# One GoogleTest executable of every .cpp inside <folder>, run by ctest as
# <n> processes (default 1), each running every n-th test of it
# ("<name>/1of4" ...).  Not one process a test: starting a sanitized
# program with Qt costs about a second of processor time, several times
# what most tests take, and a fixture a test suite makes once per process
# is made once per shard.  Give a larger executable more shards so that
# ctest spreads it over the cores.  COST: ctest starts the costlier shards
# first (a fresh build has no timings of its own), so that one long test
# does not run alone at the end.  QT: the tests get a QApplication
# (offscreen) before they run.  Each precompiles the standard library's
# headers and GoogleTest's, with QT Qt's and QTest's too.  OPTIMISED: see below.
function(scrivane_test name)
  cmake_parse_arguments(ARG "QT;OPTIMISED" "DIR;SHARDS;COST" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE scrivane_qt_test_main)
  else()
    target_link_libraries(${name} PRIVATE scrivane_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_compile_definitions(${name} PRIVATE
    SCRIVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    SCRIVANE_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # In the sanitized CI build the tests' own code is not optimised: their
  # time goes into the libraries they call, which are, while optimising
  # the tests' long bodies of assertion macros cost a third of compiling
  # them.  OPTIMISED keeps it for tests whose own loops do most of the
  # work (random inputs checked against other libraries), which would run
  # two to three times longer.
  if(NOT ARG_OPTIMISED)
    target_compile_options(${name} PRIVATE $<$<CONFIG:ci>:-O0>)
  endif()
  if(ARG_QT)
    scrivane_precompile(${name} std qt widgets gtest qttest)
  else()
    scrivane_precompile(${name} std gtest)
  endif()
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  foreach(shard RANGE 1 ${ARG_SHARDS})
    math(EXPR index "${shard} - 1")
    set(test ${name}/${shard}of${ARG_SHARDS})
    add_test(NAME ${test} COMMAND ${name})
    set_tests_properties(${test} PROPERTIES LABELS ${name}
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}")
    if(ARG_COST)
      set_tests_properties(${test} PROPERTIES COST ${ARG_COST})
    endif()
  endforeach()
endfunction()
