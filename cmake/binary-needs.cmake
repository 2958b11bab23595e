# What a built binary asks of the machine it runs on, read from the binary
# itself: its loader, the libraries it names (NEEDED) with the newest symbol
# version it takes from each, and the kind of ARM code it holds.
#
#   cmake -DBINARY=FILE -DREADELF=READELF -DARCH=armv4t [-DTEMPLATE=IN -DOUT=FILE] -P binary-needs.cmake
#
# Prints the list; with TEMPLATE and OUT also writes OUT from TEMPLATE, the
# list in place of @NEEDS@.
execute_process(COMMAND ${READELF} -hdlVW ${BINARY} OUTPUT_VARIABLE elf RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot read ${BINARY}")
endif()
string(REPLACE "\n" ";" lines "${elf}")

set(loader "")
set(libraries "")
set(file "")
foreach(line IN LISTS lines)
  if(line MATCHES "Requesting program interpreter: ([^]]+)\\]")
    set(loader ${CMAKE_MATCH_1})
  elseif(line MATCHES "Flags: +0x[0-9a-f]+, (.*)$")
    set(abi ${CMAKE_MATCH_1})
  elseif(line MATCHES "\\(NEEDED\\) +Shared library: \\[([^]]+)\\]")
    list(APPEND libraries ${CMAKE_MATCH_1})
  elseif(line MATCHES "File: ([^ ]+) +Cnt:")
    set(file ${CMAKE_MATCH_1})
  elseif(file AND line MATCHES "Name: ([A-Z_]+)_([0-9.]+) +Flags")
    # the newest version of a library's symbols is the one it must have
    string(MAKE_C_IDENTIFIER ${file} key)
    if(NOT DEFINED newest_${key} OR CMAKE_MATCH_2 VERSION_GREATER number_${key})
      set(newest_${key} ${CMAKE_MATCH_1}_${CMAKE_MATCH_2})
      set(number_${key} ${CMAKE_MATCH_2})
    endif()
  endif()
endforeach()

string(TOUPPER ${ARCH} cpu)
string(REPLACE "ARMV" "ARMv" cpu ${cpu})
set(needs "  CPU: 32-bit ARM, ${cpu} or later, little-endian (${abi})\n")
string(APPEND needs "  loader: ${loader}\n")
foreach(library IN LISTS libraries)
  string(MAKE_C_IDENTIFIER ${library} key)
  if(DEFINED newest_${key})
    string(APPEND needs "  ${library}, symbol versions up to ${newest_${key}}\n")
  else()
    string(APPEND needs "  ${library}, no symbol versions\n")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E echo_append "${needs}")
if(TEMPLATE)
  string(STRIP "${needs}" NEEDS)
  set(NEEDS "  ${NEEDS}")
  configure_file(${TEMPLATE} ${OUT} @ONLY)
endif()
