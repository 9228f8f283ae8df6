# Runs place_samples.cmake twice into a fresh program directory and checks
# that it copies the collections, writes QUOTE.FIL, and keeps every file that
# is already there under the same name in any letter case.
cmake_minimum_required(VERSION 3.25)
cmake_policy(SET CMP0057 NEW)

string(RANDOM LENGTH 10 suffix)
set(work "${WORK_ROOT}/place-samples-${suffix}")
set(samples "${work}/samples")
set(program "${work}/program")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${samples}" "${samples}/FOLDER.DAT")
file(WRITE "${samples}/DEFAULT.DAT" "Default\r\nq\r\n")
file(WRITE "${samples}/POETS.DAT" "Poets\r\nq\r\n")
file(WRITE "${samples}/EXTRA.BIN" "binary")
file(WRITE "${samples}/SOURCES.md" "not a collection")

function(expect_file name contents)
  if(NOT EXISTS "${program}/${name}")
    message(FATAL_ERROR "${name} is missing")
  endif()
  file(READ "${program}/${name}" actual HEX)
  string(HEX "${contents}" expected)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${name} holds ${actual}, expected ${expected}")
  endif()
endfunction()

function(expect_entries)
  file(GLOB entries RELATIVE "${program}" "${program}/*")
  list(SORT entries)
  set(expected ${ARGN})
  list(SORT expected)
  if(NOT entries STREQUAL expected)
    message(FATAL_ERROR "program directory holds [${entries}], expected [${expected}]")
  endif()
endfunction()

function(place)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSAMPLES_DIR=${samples} -DPROGRAM_DIR=${program}
                          -P "${SCRIPT}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "place_samples.cmake failed: ${result}")
  endif()
endfunction()

# A fresh program directory gets every collection and a pointer file.
place()
expect_entries(DEFAULT.DAT EXTRA.BIN POETS.DAT QUOTE.FIL)
expect_file(QUOTE.FIL "DEFAULT.DAT\r\n")
expect_file(POETS.DAT "Poets\r\nq\r\n")

# The user's choices survive: a changed pointer file in other letters, an
# edited collection, a collection in other letters, a deleted one comes back.
file(REMOVE "${program}/QUOTE.FIL")
file(WRITE "${program}/quote.fil" "POETS.DAT\r\n")
file(WRITE "${program}/DEFAULT.DAT" "Mine\r\nmy own\r\n")
file(RENAME "${program}/POETS.DAT" "${program}/poets.dat")
file(REMOVE "${program}/EXTRA.BIN")
place()
expect_entries(DEFAULT.DAT EXTRA.BIN poets.dat quote.fil)
expect_file(quote.fil "POETS.DAT\r\n")
expect_file(DEFAULT.DAT "Mine\r\nmy own\r\n")

file(REMOVE_RECURSE "${work}")
