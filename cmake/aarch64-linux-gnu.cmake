# Cross-building for 64-bit ARM Linux with Debian's cross compilers
# (scripts/install-deps arm64):
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# What it builds runs under qemu, which takes the ARM C and C++ run-time
# libraries from the cross compiler's folder; CTest runs the tests
# through it too.  The loader is the cross compiler's, so its C library
# must be too: searched first in the program's /lib (the cross folder's
# lib under -L), not found through the machine's ld.so.cache in the
# multiarch folder, where libc6:arm64 (pulled in by libgif-dev:arm64) may
# be another release, whose pthread_create then loops for ever on the
# loader's data.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/lib)

# Libraries of the build machine must not be found: only the ARM ones of
# Debian's multiarch folders (libfoo-dev:arm64), as the cross wrapper
# aarch64-linux-gnu-pkg-config would have pkg-config look.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
