# Regenerates the menu template set into OUTPUT and fails unless it matches the set committed
# in COMMITTED: an edit to the pictures or layouts that did not go through the generator would
# be lost at the next regeneration.
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE "${OUTPUT}")
execute_process(COMMAND "${GENERATOR}" "${OUTPUT}" --compare "${COMMITTED}"
    RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "make-menu-templates (${result}):\n${errors}")
endif()
