# Cross build for 64-bit Windows with Debian's mingw-w64, tests run under wine.
#   cmake -S . -B build-windows -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DHOST_BUILD_DESKTOP=OFF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw_triple x86_64-w64-mingw32)
# The posix thread model: the win32 one lacks std::mutex and std::thread,
# which GoogleTest and the save dialog's thread need.
set(CMAKE_C_COMPILER ${_mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw_triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must not hand the Linux system's libraries to this build.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${_mingw_triple}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Static runtime: the executables need no libstdc++/libgcc/winpthread DLLs,
# whose absence wine would otherwise report only as a silent failure.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Windows 10 API level; UNICODE so that every Win32 call takes wide strings.
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00 -DUNICODE -D_UNICODE")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00 -DUNICODE -D_UNICODE")

# ctest and gtest_discover_tests run the test executables through wine (Debian
# ships no wine64 command; `wine` starts 64-bit programs too), by way of a
# wrapper that retries a process wine failed to start (see wine-run.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)

# List the tests when ctest runs rather than while building, so the build
# itself never starts wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
