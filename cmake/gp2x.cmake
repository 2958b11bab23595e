# The GP2X as its firmware runs programs: Linux 2.4 on an ARM920T, the old
# ARM ABI (EABI version 0, soft float) and ARMv4T code only. Debian's
# armel cross compiler makes such objects with the flags below. A program
# is linked static, with no loader: dietlibc for the C library, and
# libgcc and SDL built the same way, all in READER_CARD_LIBS
# (scripts/card-libs makes it). Header-only parts of the C++ library are
# all the reader takes of it: no exceptions, no RTTI, no guarded statics.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)
# the CPU as the GP2X's description names it
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../src/platform/targets/gp2x.h cpu REGEX "^#define TARGET_CPU ")
string(REGEX REPLACE "^#define TARGET_CPU +([a-z0-9]+).*" "\\1" READER_ARM_ARCH "${cpu}")

set(READER_CARD_LIBS "${CMAKE_CURRENT_LIST_DIR}/../build/card-libs" CACHE PATH
    "The card's libraries, as scripts/card-libs makes them")
if(NOT EXISTS "${READER_CARD_LIBS}/include/stdio.h")
  message(FATAL_ERROR "READER_CARD_LIBS: no C library in '${READER_CARD_LIBS}'; "
                      "scripts/card-libs makes one in build/card-libs")
endif()
# try_compile reads this file again, in a project of its own
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES READER_CARD_LIBS)
# the compiler's checks only compile: the libraries a link needs may not
# be there yet while they are being built
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=include
                OUTPUT_VARIABLE gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpversion
                OUTPUT_VARIABLE gcc_version OUTPUT_STRIP_TRAILING_WHITESPACE)
set(cxx_include /usr/arm-linux-gnueabi/include/c++/${gcc_version})

set(abi "-mabi=apcs-gnu -marm -march=${READER_ARM_ARCH} -mfloat-abi=soft -Wa,-meabi=gnu")
# The C library's headers and then the compiler's own; none of the armel
# glibc's. dietlibc's check that its headers are used names __dietlibc__.
set(c_headers "-nostdinc -isystem ${READER_CARD_LIBS}/include -isystem ${gcc_include} -D__dietlibc__")
# a stack protector or thread-local storage would read the kernel's user
# helpers, which 2.4 lacks
set(CMAKE_C_FLAGS_INIT "${abi} ${c_headers} -fno-stack-protector")
set(CMAKE_ASM_FLAGS_INIT "${abi} ${c_headers}")
set(CMAKE_CXX_FLAGS_INIT "${abi} -nostdinc++ -isystem ${cxx_include} \
-isystem ${cxx_include}/arm-linux-gnueabi ${c_headers} -include ${READER_CARD_LIBS}/include/libc-compat.h \
-fno-stack-protector -fno-exceptions -fno-rtti -fno-threadsafe-statics")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -nostdlib ${READER_CARD_LIBS}/lib/start.o")
set(CMAKE_C_STANDARD_LIBRARIES
    "-L${READER_CARD_LIBS}/lib -Wl,--start-group -lc -lm -lgcc -Wl,--end-group")
set(CMAKE_CXX_STANDARD_LIBRARIES "${CMAKE_C_STANDARD_LIBRARIES}")

set(CMAKE_FIND_ROOT_PATH ${READER_CARD_LIBS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config finds SDL in the card's libraries and nowhere else
set(ENV{PKG_CONFIG_LIBDIR} ${READER_CARD_LIBS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)
