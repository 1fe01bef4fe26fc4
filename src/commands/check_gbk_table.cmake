# Regenerates the GBK table into OUTPUT and compares it with the committed one.
# Installs the generator's npm package first when it is missing.
if(NOT EXISTS "${GENERATOR_DIR}/node_modules/text-encoding/package.json")
  execute_process(COMMAND npm ci --no-audit --no-fund --loglevel=error
    WORKING_DIRECTORY "${GENERATOR_DIR}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "npm ci failed in ${GENERATOR_DIR}")
  endif()
endif()
execute_process(COMMAND "${NODE}" generate.mjs "${OUTPUT}" WORKING_DIRECTORY "${GENERATOR_DIR}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the GBK table generator failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${COMMITTED}" "${OUTPUT}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "src/commands/gbk_table.inc differs from the generator's output: run `npm run generate` in build-tools/gbk")
endif()
