# Gradient progress bar: the control needs afx; tests of the plain rules run
# natively, the painting is checked on pixels under Wine.
if(QO_WINDOWS)
  if(TARGET qo_common AND "afx" IN_LIST qo_dirs AND EXISTS ${PROJECT_SOURCE_DIR}/afx/CMakeLists.txt)
    target_link_libraries(qo_common PUBLIC afx)
  endif()
  if(COMMAND qo_add_wine_test AND "afx" IN_LIST qo_dirs
     AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/tests/gradient_progress_test.cpp)
    add_executable(gradient_progress_test tests/gradient_progress_test.cpp)
    target_link_libraries(gradient_progress_test PRIVATE qo_common qo_test_main)
    qo_add_wine_test(gradient_progress_test)
  endif()
else()
  qo_add_native_test(gradient_geometry_test tests/gradient_geometry_test.cpp)
  target_link_libraries(gradient_geometry_test PRIVATE qo_rules)
endif()
