# Cross build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu, the
# libraries coming from Debian's arm64 packages installed beside the host's
# (multiarch: libpng-dev:arm64, libgtest-dev:arm64, ...; scripts/install-deps.sh
# installs them on x86-64). On such a machine:
#
#   cmake -S . -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
#         -DPUTT_BUILD_UI=OFF -DPUTT_BUILD_BENCH=OFF
#   cmake --build build-arm64
#   ctest --test-dir build-arm64     # each test runs under qemu-aarch64
#
# The extended type is the software one there (long double is binary128).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Libraries and their CMake packages in /usr/lib/aarch64-linux-gnu, headers
# shared in /usr/include; nothing of the host's architecture.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# The host's pkg-config, reading the arm64 packages' .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# Programs built here run on an x86-64 host through the user-mode emulator
# (test discovery at build time, ctest, the programs' own tests). The dynamic
# loader comes from the cross toolchain's C library (-L); the C library must
# come from the same build, not from the arm64 packages' libc6 (another
# Debian revision, found first on the loader's default path): a loader and a
# libc of two builds disagree on their shared structures, and the first
# thread a program starts then never returns from its creation.
find_program(PUTT_QEMU_AARCH64 qemu-aarch64)
if(PUTT_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PUTT_QEMU_AARCH64} -L /usr/aarch64-linux-gnu
      -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib)
endif()
