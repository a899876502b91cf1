# The tests' scratch folder DIR (tests/CMakeLists.txt): ACTION=make makes it afresh, before the
# first test; ACTION=remove removes it after the last, and fails naming what the tests left in
# its temporary folder.
if(ACTION STREQUAL "make")
  if(EXISTS "${DIR}")
    # A folder a test left unwritable would keep its files.
    execute_process(COMMAND chmod -R u+rwx "${DIR}" ERROR_QUIET)
    file(REMOVE_RECURSE "${DIR}")
  endif()
  file(MAKE_DIRECTORY "${DIR}/tmp" "${DIR}/home" "${DIR}/run")
  # Qt wants its runtime folder to be the user's alone.
  file(CHMOD "${DIR}/run" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
elseif(ACTION STREQUAL "remove")
  file(GLOB left RELATIVE "${DIR}/tmp" "${DIR}/tmp/*")
  if(EXISTS "${DIR}")
    execute_process(COMMAND chmod -R u+rwx "${DIR}" ERROR_QUIET)
    file(REMOVE_RECURSE "${DIR}")
  endif()
  if(left)
    list(JOIN left ", " left)
    message(FATAL_ERROR "the tests left in their temporary folder: ${left}")
  endif()
else()
  message(FATAL_ERROR "ACTION must be make or remove")
endif()
