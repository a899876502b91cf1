# Cross build for ARM64 Linux on a Debian machine with the arm64 architecture added:
# Debian's g++-aarch64-linux-gnu, the libraries of the :arm64 packages (qt6-base-dev:arm64,
# libmpfr-dev:arm64, ...), and qemu-user to run what is built (tests/cross_arm64.sh).
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=scripts/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Debian's multiarch folders: libraries, CMake packages and pkg-config files of arm64.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
# Qt's tools (moc, rcc) are the build machine's own.
set(QT_HOST_PATH /usr)
execute_process(COMMAND gcc -print-multiarch OUTPUT_VARIABLE _velbor_host_multiarch
  OUTPUT_STRIP_TRAILING_WHITESPACE)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${_velbor_host_multiarch}/cmake)
# No -L: its prefix's C library (the cross toolchain's) mixed with the one of libc6:arm64
# hangs every program that starts a thread. The programs' loader is libc6:arm64's.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
