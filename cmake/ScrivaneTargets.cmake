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

# scrivane_library(<name> DIR <folder> [DEPS <targets...>] [EXCLUDE <files>] [MOC])
# A static library of every .cpp directly inside <folder> (but the excluded
# ones); an interface library while the folder has no source yet.  MOC turns
# on Qt's meta-object compiler for the target.
function(scrivane_library name)
  cmake_parse_arguments(ARG "MOC" "DIR" "DEPS;EXCLUDE" ${ARGN})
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
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# scrivane_test(<name> DIR <folder> [DEPS <targets...>] [QT] [SHARDS <n>] [COST <c>])
# One GoogleTest executable of every .cpp inside <folder>, run by ctest as
# <n> processes (default 1), each running every n-th test of it
# ("<name>/1of4" ...).  Not one process a test: starting a sanitized
# program with Qt costs about a second of processor time, several times
# what most tests take, and a fixture a test suite makes once per process
# is made once per shard.  Give a larger executable more shards so that
# ctest spreads it over the cores.  COST: ctest starts the costlier shards
# first (a fresh build has no timings of its own), so that one long test
# does not run alone at the end.  QT: the tests get a QApplication
# (offscreen) before they run.
function(scrivane_test name)
  cmake_parse_arguments(ARG "QT" "DIR;SHARDS;COST" "DEPS" ${ARGN})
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
