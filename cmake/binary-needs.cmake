# What a built binary asks of the machine it runs on, read from the binary
# itself: its loader, the libraries it names (NEEDED), every symbol version
# it takes from each with the symbols that take it, and the kind of ARM
# code it holds.
#
#   cmake -DBINARY=FILE -DREADELF=READELF -DARCH=armv4t [-DTEMPLATE=IN -DOUT=FILE] -P binary-needs.cmake
#
# Prints the list; with TEMPLATE and OUT also writes OUT from TEMPLATE, the
# list in place of @NEEDS@ and the newest GLIBC version it names in place of
# @GLIBC@ ("2.34").
execute_process(COMMAND ${READELF} -hdlVW --dyn-syms ${BINARY} OUTPUT_VARIABLE elf RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot read ${BINARY}")
endif()
string(REPLACE "\n" ";" lines "${elf}")

# A version shows at most this many symbols by name, more as a count.
set(names_shown 4)

set(loader "")
set(GLIBC "")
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
  elseif(file AND line MATCHES "Name: ([A-Za-z0-9_.]+) +Flags")
    string(MAKE_C_IDENTIFIER ${file} key)
    list(APPEND versions_${key} ${CMAKE_MATCH_1})
  elseif(line MATCHES " UND ([^@ ]+)@([A-Za-z0-9_.]+)")
    # an undefined symbol, with the version it is bound to
    string(MAKE_C_IDENTIFIER ${CMAKE_MATCH_2} key)
    list(APPEND symbols_${key} ${CMAKE_MATCH_1})
  endif()
endforeach()

string(TOUPPER ${ARCH} cpu)
string(REPLACE "ARMV" "ARMv" cpu ${cpu})
set(needs "  CPU: 32-bit ARM, ${cpu} or later, little-endian (${abi})\n")
string(APPEND needs "  loader: ${loader}\n")
foreach(library IN LISTS libraries)
  string(MAKE_C_IDENTIFIER ${library} key)
  if(NOT DEFINED versions_${key})
    string(APPEND needs "  ${library}, no symbol versions\n")
    continue()
  endif()
  string(APPEND needs "  ${library}, symbol versions:\n")
  set(versions ${versions_${key}})
  list(SORT versions COMPARE NATURAL)
  foreach(version IN LISTS versions)
    string(MAKE_C_IDENTIFIER ${version} vkey)
    if(version MATCHES "^GLIBC_([0-9.]+)$" AND (NOT GLIBC OR CMAKE_MATCH_1 VERSION_GREATER GLIBC))
      set(GLIBC ${CMAKE_MATCH_1})
    endif()
    set(symbols ${symbols_${vkey}})
    list(REMOVE_DUPLICATES symbols)
    list(SORT symbols)
    list(LENGTH symbols count)
    if(count GREATER names_shown)
      string(APPEND needs "    ${version}: ${count} symbols\n")
    else()
      list(JOIN symbols ", " named)
      string(APPEND needs "    ${version}: ${named}\n")
    endif()
  endforeach()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E echo_append "${needs}")
if(TEMPLATE)
  string(STRIP "${needs}" NEEDS)
  set(NEEDS "  ${NEEDS}")
  configure_file(${TEMPLATE} ${OUT} @ONLY)
endif()
