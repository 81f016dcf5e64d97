# Wine test harness of the Windows tree: every test program runs under Wine with
# a private prefix in this build tree (<build>/win/wine), never ~/.wine.
#
#   qo_add_wine_test(<target> [GUI] [MACHINE] [TIMEOUT s] [LABELS l...])
#     (TIMEOUT: seconds per case on an idle machine, scaled by QO_WAIT_SCALE)
#     Registers the GoogleTest cases of <target> (each case its own CTest test,
#     named <target>.<Suite>.<Case>), run through the Wine wrapper.
#     GUI:     the program needs the X display (screen captures, input); it runs
#              alone (RUN_SERIAL) so that no other test's window covers its own.
#     MACHINE: touches fixed paths or registry keys of the prefix (or starts a
#              process that machine-wide kills may hit); runs one at a time.
#   qo_add_wine_command_test(<name> COMMAND <cmd> [args...] [HOST] [GUI] [MACHINE]
#                            [TIMEOUT s] [LABELS l...])
#     A plain command run under Wine (<cmd> is a target or an .exe path); with
#     HOST the command runs on Linux as it is (e.g. a script that drives Windows
#     programs itself through $QO_WINE). Exit status 0 passes.
#
# All Wine tests require the fixture qo_wine: its set-up starts a private Xvfb,
# a persistent wineserver, Wine's background processes and a keeper process;
# its clean-up ends them all, also when tests fail.
include_guard(GLOBAL)

set(QO_WINE_ROOT ${CMAKE_BINARY_DIR}/wine)
set(QO_WINE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/wine/qo-wine)
set(QO_WINE ${CMAKE_BINARY_DIR}/qo-wine CACHE INTERNAL "Wine wrapper of this build tree")
file(READ ${CMAKE_CURRENT_LIST_DIR}/wine/qo-wine.in QO_WINE_FILE_CONTENT)
file(CONFIGURE OUTPUT ${QO_WINE} CONTENT "${QO_WINE_FILE_CONTENT}" @ONLY)
file(CHMOD ${QO_WINE} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
     GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# How many times longer than on an idle machine a wait of the Windows tests may take before it
# gives up (two cores shared with builds and other Wine programs): the tests' own waits
# (qotest::WaitLimit, testing/support/wait.h) and the CTest time-outs below.
set(QO_WAIT_SCALE 5 CACHE STRING "Scale of the Windows tests' wait limits and time-outs")

# Every executable target made after this runs through the wrapper in CTest and
# in gtest discovery.
set(CMAKE_CROSSCOMPILING_EMULATOR ${QO_WINE})

# The keeper of the test session; also the sleeper that tests start as stand-in
# processes (copied to e.g. ...\MivoPlayer.exe).
add_executable(qo_sleeper WIN32 ${CMAKE_CURRENT_LIST_DIR}/sleeper/sleeper.cpp)
target_link_options(qo_sleeper PRIVATE -municode)
target_link_libraries(qo_sleeper PRIVATE shell32)

add_test(NAME qo.wine.start COMMAND ${QO_WINE} --start $<TARGET_FILE:qo_sleeper>)
add_test(NAME qo.wine.stop COMMAND ${QO_WINE} --stop)
set_tests_properties(qo.wine.start PROPERTIES FIXTURES_SETUP qo_wine TIMEOUT 180 LABELS wine)
set_tests_properties(qo.wine.stop PROPERTIES FIXTURES_CLEANUP qo_wine TIMEOUT 60 LABELS wine)

# Scalar CTest properties shared by both kinds of Wine test; result in ${out_var}.
# Labels are set apart: a list value inside a PROPERTIES list would be flattened
# and shift the pairs after it (a lost RESOURCE_LOCK).
function(qo_wine_test_properties out_var gui machine timeout)
  if(NOT timeout)
    set(timeout 60)
  endif()
  math(EXPR timeout "${timeout} * ${QO_WAIT_SCALE}")
  set(props FIXTURES_REQUIRED qo_wine TIMEOUT ${timeout})
  if(gui)
    # Wine gives every program of the session the same X screen: a window of a
    # parallel test could cover the one being captured.
    list(APPEND props RUN_SERIAL TRUE ENVIRONMENT QO_WINE_NEED_DISPLAY=1)
  endif()
  if(machine)
    list(APPEND props RESOURCE_LOCK qo_machine)
  endif()
  set(${out_var} "${props}" PARENT_SCOPE)
endfunction()

function(qo_add_wine_test target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "GUI;MACHINE" "TIMEOUT" "LABELS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "qo_add_wine_test: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  qo_wine_test_properties(props "${arg_GUI}" "${arg_MACHINE}" "${arg_TIMEOUT}")
  # Discovery runs the program with --gtest_list_tests right after the build,
  # outside the test session: the wrapper then makes the prefix (once, locked)
  # and runs Wine on its own.
  gtest_discover_tests(${target}
    TEST_PREFIX "${target}."
    TEST_LIST qo_wine_tests_${target}
    DISCOVERY_TIMEOUT 120
    PROPERTIES ${props})
  # Runs in CTest after the discovered list is read (include files keep their order).
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_wine_labels.cmake)
  string(JOIN ";" labels wine ${arg_LABELS})
  file(WRITE ${labels_file}
    "if(qo_wine_tests_${target})\n"
    "  set_tests_properties(\${qo_wine_tests_${target}} PROPERTIES LABELS \"${labels}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endfunction()

function(qo_add_wine_command_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "HOST;GUI;MACHINE" "TIMEOUT" "LABELS;COMMAND")
  if(NOT arg_COMMAND OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "qo_add_wine_command_test(${name} COMMAND ...): bad arguments")
  endif()
  list(GET arg_COMMAND 0 program)
  if(arg_HOST OR TARGET ${program})
    # A target gets the wrapper from its CROSSCOMPILING_EMULATOR property.
    set(command ${arg_COMMAND})
  else()
    set(command ${QO_WINE} ${arg_COMMAND})
  endif()
  add_test(NAME ${name} COMMAND ${command})
  qo_wine_test_properties(props "${arg_GUI}" "${arg_MACHINE}" "${arg_TIMEOUT}")
  set_tests_properties(${name} PROPERTIES ${props})
  set_property(TEST ${name} PROPERTY LABELS wine ${arg_LABELS})
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "QO_WINE=${QO_WINE}")
endfunction()
