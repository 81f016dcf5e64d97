# Settings of the Windows tree (mingw-w64, run under Wine).
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${QO_OUT}/bin)
add_compile_options(-Wall -Wextra -Wshadow)
# Builds that do not depend on where they are made: __FILE__ in the logs names
# launcher/src/..., not the build machine's folder, and the PE header carries
# no link time, so two builds of one commit give the same bytes.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/= -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)
add_link_options(-Wl,--no-insert-timestamp)
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

# Authenticode signing: qo_sign(), the test certificates, qo_publisher_fixtures().
include(${CMAKE_SOURCE_DIR}/cmake/signing.cmake)

# The launcher shows the support address to players.
if(QO_RELEASE)
  qo_release_needs_own_address(QO_SUPPORT_EMAIL)
endif()

if(NOT QO_RELEASE)
  # GoogleTest from the sources of Debian's googletest package, cross-compiled.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  include(GoogleTest)

  # Wine harness: emulator wrapper, session fixture, qo_add_wine_test().
  include(${CMAKE_SOURCE_DIR}/testing/wine.cmake)
endif()

# Programs that run elevated: the loader takes their imports, and the DLLs those load, from the
# system folder only (common/process/dll_search.*). GNU ld cannot set the PE's dependent-load flags, so
# a step after the link points the load-config directory at the flags the program carries.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
function(qo_restrict_dll_search target)
  if(MSVC)
    target_link_options(${target} PRIVATE /DEPENDENTLOADFLAG:0x800)
  else()
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/pe_load_config.py $<TARGET_FILE:${target}>
      VERBATIM)
  endif()
endfunction()
