# Regenerates the GBK table into OUTPUT and compares it with the committed one.
# The generator itself refuses an index file whose digest is not the recorded one.
execute_process(COMMAND "${NODE}" generate.mjs "${OUTPUT}" WORKING_DIRECTORY "${GENERATOR_DIR}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the GBK table generator failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${COMMITTED}" "${OUTPUT}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "src/commands/gbk_table.inc differs from the generator's output: run `npm run generate` in build-tools/gbk")
endif()
