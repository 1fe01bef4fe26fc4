# Test and header-only dependencies of the Windows cross build. Debian's
# GoogleTest and nlohmann-json packages are built for (or installed in) the
# Linux system, so the cross build takes them from the sources and headers
# those packages ship instead of from the mingw sysroot.

set(GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources built for the cross target")
set(NLOHMANN_JSON_INCLUDE_DIR /usr/include CACHE PATH "Folder that holds nlohmann/json.hpp")

if(HOST_BUILD_TESTS AND NOT TARGET GTest::gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL)
  foreach(_t gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${_t})
      add_library(GTest::${_t} ALIAS ${_t})
    endif()
    # GoogleTest is only the harness, not what is tested: unoptimised, its one
    # big source compiles in a third of the time (at -O3 it held up every
    # test link of this build for two minutes on two cores).
    target_compile_options(${_t} PRIVATE -O0)
  endforeach()
  set(GTest_FOUND TRUE)
endif()

if(NOT TARGET nlohmann_json::nlohmann_json)
  if(NOT EXISTS "${NLOHMANN_JSON_INCLUDE_DIR}/nlohmann/json.hpp")
    message(FATAL_ERROR "nlohmann/json.hpp not found under ${NLOHMANN_JSON_INCLUDE_DIR} (install nlohmann-json3-dev)")
  endif()
  # Only the nlohmann folder is exposed: putting the Linux /usr/include on the
  # include path would hide mingw's own C headers.
  set(_nl_dir "${CMAKE_BINARY_DIR}/_nlohmann_include")
  file(MAKE_DIRECTORY "${_nl_dir}")
  file(CREATE_LINK "${NLOHMANN_JSON_INCLUDE_DIR}/nlohmann" "${_nl_dir}/nlohmann" SYMBOLIC)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${_nl_dir}")
  set(nlohmann_json_FOUND TRUE)
endif()
