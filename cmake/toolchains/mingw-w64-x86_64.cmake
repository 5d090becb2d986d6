# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the posix-threads compilers, so that
# std::thread and std::mutex work). QUARNEL_WINDOWS_DEPS names the prefix that
# scripts/windows-deps.sh built (wxMSW, libpng, GoogleTest); tests run through Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_host x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_host}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_host}-g++-posix)
set(CMAKE_RC_COMPILER ${_host}-windres)

set(QUARNEL_WINDOWS_DEPS "$ENV{QUARNEL_WINDOWS_DEPS}" CACHE PATH "Prefix of the Windows libraries (scripts/windows-deps.sh)")
set(CMAKE_FIND_ROOT_PATH /usr/${_host} ${QUARNEL_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One file per program: no libgcc, libstdc++ or winpthread DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(ZLIB_LIBRARY /usr/${_host}/lib/libz.a CACHE FILEPATH "Static zlib")
set(ZLIB_INCLUDE_DIR /usr/${_host}/include CACHE PATH "zlib headers")
if(QUARNEL_WINDOWS_DEPS)
  set(wxWidgets_CONFIG_EXECUTABLE ${QUARNEL_WINDOWS_DEPS}/bin/wx-config CACHE FILEPATH "wx-config of the Windows build")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR wine CACHE STRING "Runs the Windows test programs")
