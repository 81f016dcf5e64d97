# Settings of the host tree: Python extension modules and native unit tests.
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${QO_OUT}/python)
add_compile_options(-Wall -Wextra -Wshadow)
find_package(Python3 REQUIRED COMPONENTS Interpreter Development.Module)
set(PYBIND11_FINDPYTHON ON)
find_package(pybind11 CONFIG REQUIRED)
if(NOT QO_RELEASE)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/keys.cmake)

# An extension module, built into build/python.
function(qo_add_python_module name)
  pybind11_add_module(${name} MODULE ${ARGN})
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${QO_OUT}/python)
endfunction()

# A native GoogleTest unit test of plain rules (no windows.h).
function(qo_add_native_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE GTest::gtest_main)
  gtest_discover_tests(${name} TEST_PREFIX "native.${name}.")
endfunction()

# A Python unittest script run by the host's python3 with the built modules and
# the player's own Python modules on the path.
function(qo_add_python_test name script)
  qo_test_script(py.${name} ${script})
  add_test(NAME py.${name} COMMAND ${Python3_EXECUTABLE} -m unittest -v ${script}
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(py.${name} PROPERTIES ENVIRONMENT
    "PYTHONPATH=${QO_OUT}/python:${CMAKE_SOURCE_DIR}/playerside;PYTHONDONTWRITEBYTECODE=1")
endfunction()
