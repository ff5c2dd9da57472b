# tembrel_gzip(<source> <name> <destination> <list-var>): installs <source> compressed as
# <name>.gz in <destination>, without name or time stamp, as Debian wants manual pages and
# changelogs; the .gz file is appended to <list-var> for a target that builds it.
function(tembrel_gzip source name destination list_var)
  set(gz ${CMAKE_CURRENT_BINARY_DIR}/gz/${name}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/gz
    COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${source} ${gz}
    DEPENDS ${source}
    VERBATIM)
  set(${list_var} ${${list_var}} ${gz} PARENT_SCOPE)
  install(FILES ${gz} DESTINATION ${destination})
endfunction()
