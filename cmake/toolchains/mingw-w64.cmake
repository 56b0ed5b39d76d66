# Cross-compiles the program for 64-bit Windows with Debian's mingw-w64 (posix threads) against
# the libraries that scripts/windows-deps builds. Their prefix is KRV_WINDOWS_PREFIX (a cache
# variable, else the environment's); without either, scripts/windows-deps says where its cache
# keeps the prefix for this tree.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT KRV_WINDOWS_PREFIX AND DEFINED ENV{KRV_WINDOWS_PREFIX})
  set(KRV_WINDOWS_PREFIX "$ENV{KRV_WINDOWS_PREFIX}")
endif()
if(NOT KRV_WINDOWS_PREFIX)
  execute_process(COMMAND "${CMAKE_CURRENT_LIST_DIR}/../../scripts/windows-deps" --print-prefix
                  OUTPUT_VARIABLE KRV_WINDOWS_PREFIX OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE _krv_rc)
  if(NOT _krv_rc EQUAL 0)
    message(FATAL_ERROR "scripts/windows-deps --print-prefix failed")
  endif()
endif()
get_filename_component(_krv_cache_dir "${KRV_WINDOWS_PREFIX}" DIRECTORY)
if(NOT EXISTS "${_krv_cache_dir}/.complete")
  message(FATAL_ERROR "The Windows libraries are not built in ${KRV_WINDOWS_PREFIX}: run scripts/windows-deps")
endif()
set(KRV_WINDOWS_PREFIX "${KRV_WINDOWS_PREFIX}" CACHE PATH "The Windows libraries (scripts/windows-deps)")
# try_compile runs this file again in the same process: it finds the prefix here.
set(ENV{KRV_WINDOWS_PREFIX} "${KRV_WINDOWS_PREFIX}")

# Tests and other built programs run under Wine, finding the prefix's DLLs.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../../scripts/wine-run;${KRV_WINDOWS_PREFIX}/bin")

set(CMAKE_FIND_ROOT_PATH "${KRV_WINDOWS_PREFIX}" /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_PREFIX_PATH "${KRV_WINDOWS_PREFIX}")
# pkg-config reads the prefix's files only, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${KRV_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# Boost's headers come through the prefix's link; its CMake package points at the host's tree.
set(Boost_NO_BOOST_CMAKE ON)
set(BOOST_ROOT "${KRV_WINDOWS_PREFIX}")
