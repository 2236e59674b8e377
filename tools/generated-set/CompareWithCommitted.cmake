# Regenerates a resource set into OUTPUT with GENERATOR and fails unless it matches the set
# committed in COMMITTED: an edit to the files that did not go through the generator would be
# lost at the next regeneration.
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE "${OUTPUT}")
execute_process(COMMAND "${GENERATOR}" "${OUTPUT}" --compare "${COMMITTED}"
    RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    get_filename_component(name "${GENERATOR}" NAME)
    message(FATAL_ERROR "${name} (${result}):\n${errors}")
endif()
