# Cross build for the handheld's 32-bit ARM (ARMv4T, plain char unsigned,
# 32-bit long and size_t), against SDL from Debian's armel packages
# unpacked into READER_SYSROOT (scripts/arm-sysroot makes it). Tests run under
# qemu-arm through qemu-arm-run.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)
# the handheld's CPU, as the GP2X's description names it, and nothing newer
# in code of our own
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../src/platform/targets/gp2x.h cpu REGEX "^#define TARGET_CPU ")
string(REGEX REPLACE "^#define TARGET_CPU +([a-z0-9]+).*" "\\1" READER_ARM_ARCH "${cpu}")
set(CMAKE_C_FLAGS_INIT "-march=${READER_ARM_ARCH}")
set(CMAKE_CXX_FLAGS_INIT "-march=${READER_ARM_ARCH}")

set(READER_SYSROOT "" CACHE PATH "Debian armel packages unpacked with dpkg -x")
set(CMAKE_FIND_ROOT_PATH ${READER_SYSROOT} /usr/arm-linux-gnueabi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# SDL's own libraries, found where the packages put them
set(READER_ARM_LIBS
  ${READER_SYSROOT}/usr/lib/arm-linux-gnueabi
  ${READER_SYSROOT}/lib/arm-linux-gnueabi
  ${READER_SYSROOT}/usr/lib/arm-linux-gnueabi/pulseaudio)
string(REPLACE ";" ":" READER_ARM_LIBPATH "${READER_ARM_LIBS}")
# cached too, for scripts that run ARM programs themselves (scripts/bench)
set(READER_ARM_LIBPATH "${READER_ARM_LIBPATH}" CACHE INTERNAL "")
# found at link time only: an ARM binary carries no folder of this machine,
# and finds its libraries where the machine that runs it keeps them
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${READER_ARM_LIBPATH}")
set(CMAKE_SKIP_RPATH ON)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/qemu-arm-run ${READER_ARM_LIBPATH})
