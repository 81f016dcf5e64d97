# What the player's extension modules share: the headers and Python test helpers of this folder.
# Included by each module's CMakeLists.txt (the folder itself is no build folder of its own).
set(qo_modules_shared_dir ${CMAKE_CURRENT_LIST_DIR})

function(qo_use_module_shared target)
  target_include_directories(${target} PRIVATE ${qo_modules_shared_dir})
endfunction()

# A module of one source, NAME.cpp, built with the content keys; its type stub travels with it and
# test_NAME.py runs against it (QO_KEYS_HEADER lets the test compare keys with the build's).
function(qo_add_player_module name)
  qo_add_python_module(${name} ${name}.cpp)
  qo_use_keys(${name})
  qo_use_module_shared(${name})
  configure_file(${name}.pyi ${QO_OUT}/python/${name}.pyi COPYONLY)
  if(QO_RELEASE)
    return()
  endif()
  qo_add_python_test(${name} test_${name}.py)
  set_property(TEST py.${name} APPEND PROPERTY ENVIRONMENT "QO_KEYS_HEADER=${QO_KEYS_INCLUDE_DIR}/qo_keys.h")
  set_property(TEST py.${name} APPEND PROPERTY ENVIRONMENT_MODIFICATION
               "PYTHONPATH=path_list_append:${qo_modules_shared_dir}")
endfunction()
