# A test run by a script (Python) has nothing to compile, so a deleted script would only show when
# the test runs. qo_test_script(<target> <script>) makes it a source of its own target: configuring
# fails without it, and the build configures again once it is gone.
function(qo_test_script target script)
  add_custom_target(${target} SOURCES ${script})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
endfunction()
