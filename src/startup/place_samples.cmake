# Copies the sample collections (samples/*.DAT, samples/*.BIN) into
# PROGRAM_DIR and writes a pointer file QUOTE.FIL naming DEFAULT.DAT. A file
# that is already there under the same name, in any letter case, is kept.
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED SAMPLES_DIR OR NOT DEFINED PROGRAM_DIR)
  message(FATAL_ERROR "place_samples.cmake needs SAMPLES_DIR and PROGRAM_DIR")
endif()

file(MAKE_DIRECTORY "${PROGRAM_DIR}")
file(GLOB existing RELATIVE "${PROGRAM_DIR}" "${PROGRAM_DIR}/*")
set(existing_upper "")
foreach(name IN LISTS existing)
  string(TOUPPER "${name}" upper)
  list(APPEND existing_upper "${upper}")
endforeach()

file(GLOB samples RELATIVE "${SAMPLES_DIR}" "${SAMPLES_DIR}/*")
foreach(name IN LISTS samples)
  string(TOUPPER "${name}" upper)
  if(NOT upper MATCHES "\\.(DAT|BIN)$" OR IS_DIRECTORY "${SAMPLES_DIR}/${name}")
    continue()
  endif()
  if(NOT upper IN_LIST existing_upper)
    file(COPY "${SAMPLES_DIR}/${name}" DESTINATION "${PROGRAM_DIR}")
    list(APPEND existing_upper "${upper}")
  endif()
endforeach()

if(NOT "QUOTE.FIL" IN_LIST existing_upper)
  file(WRITE "${PROGRAM_DIR}/QUOTE.FIL" "DEFAULT.DAT\r\n")
endif()
