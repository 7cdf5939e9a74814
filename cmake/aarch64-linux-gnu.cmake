# Cross build for 64-bit ARM Linux with Debian's crossbuild-essential-arm64 and the arm64
# -dev packages installed beside the native ones (multi-arch). Programs built here run on
# this machine through qemu-user: the tests under CTest, and the build's own helpers.
#   cmake -S . -B build-arm64 --toolchain cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The target's libraries and headers come from the multi-arch folders of the host's root.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# The loader and C library from this root's arm64 packages, which the program's libraries
# come with: the cross compiler's own copy in /usr/aarch64-linux-gnu is of another build of
# the C library, and its loader with their libc hangs the first thread a program starts.
find_program(VESK_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VESK_QEMU_AARCH64} -L /)

# The Debian package's architecture (cpack would take this machine's).
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)

# GCC notes that it passes some structs (std::pair<float, float>) otherwise than GCC 9 did;
# nothing here links with code that old.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
