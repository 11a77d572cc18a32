# Runs a command and compares its standard output with a stored file, byte for byte.
#   cmake -DCOMMAND=prog|arg|arg... -DEXPECTED=file -DOUTPUT=file [-DEXIT_CODES=0|1]
#         [-DARCHIVE=file.tar.xz] -P SameOutput.cmake
# With ARCHIVE, EXPECTED names a file of that archive (extracted next to OUTPUT).
# "|" separates the arguments. On a difference the start of the diff is shown.
cmake_minimum_required(VERSION 3.20)
string(REPLACE "|" ";" command "${COMMAND}")
if(NOT DEFINED EXIT_CODES)
  set(EXIT_CODES 0)
endif()
string(REPLACE "|" ";" exit_codes "${EXIT_CODES}")
if(DEFINED ARCHIVE)
  get_filename_component(dir "${OUTPUT}" DIRECTORY)
  file(ARCHIVE_EXTRACT INPUT "${ARCHIVE}" DESTINATION "${dir}/expected" PATTERNS "${EXPECTED}")
  set(EXPECTED "${dir}/expected/${EXPECTED}")
endif()
execute_process(COMMAND ${command} OUTPUT_FILE "${OUTPUT}" ERROR_VARIABLE errors RESULT_VARIABLE rc)
if(NOT rc IN_LIST exit_codes)
  message(FATAL_ERROR "exit code ${rc} (expected ${EXIT_CODES}): ${errors}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUTPUT}" "${EXPECTED}" RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  find_program(DIFF diff)
  if(DIFF)
    execute_process(COMMAND "${DIFF}" "${EXPECTED}" "${OUTPUT}" OUTPUT_VARIABLE d)
    string(SUBSTRING "${d}" 0 2000 d)
  endif()
  message(FATAL_ERROR "${OUTPUT} differs from ${EXPECTED}:\n${d}")
endif()
