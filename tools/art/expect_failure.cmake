# Runs COMMAND (a ;-list) and passes only when it fails and its messages hold
# EXPECTED: a broken picture must stop the build and say where.
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE result ERROR_VARIABLE messages
                OUTPUT_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "the art tool accepted a broken picture")
endif()
string(FIND "${messages}" "${EXPECTED}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "expected \"${EXPECTED}\" among:\n${messages}")
endif()
