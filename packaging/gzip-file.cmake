# Compresses INPUT into OUTPUT the way Debian wants: best compression, no file name, no timestamp.
# Run with cmake -DGZIP=... -DINPUT=... -DOUTPUT=... -P gzip-file.cmake
execute_process(COMMAND "${GZIP}" -9 -n -c "${INPUT}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "gzip failed on ${INPUT}: ${result}")
endif()
