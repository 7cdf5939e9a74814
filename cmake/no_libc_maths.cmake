# no_libc_maths: whether the show's objects refer to the C library's transcendental functions
# (tests/maths/no_libc_maths.sh), for every build, the browser's too.

# The show's libraries and its programs' object files: every target outside tests/ and
# bench/, found through the folders, so that a new library is checked too.
function(vesk_show_objects dir out)
  set(files ${${out}})
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL STATIC_LIBRARY)
      list(APPEND files $<TARGET_FILE:${target}>)
    elseif(type STREQUAL EXECUTABLE OR type STREQUAL OBJECT_LIBRARY)
      list(APPEND files $<TARGET_OBJECTS:${target}>)
    endif()
  endforeach()
  get_property(folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(folder ${folders})
    if(folder MATCHES "^${CMAKE_SOURCE_DIR}/" AND NOT folder MATCHES "^${CMAKE_SOURCE_DIR}/(tests|bench)(/|$)")
      vesk_show_objects(${folder} files)
    endif()
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(vesk_no_libc_maths_test)
  set(show_objects)
  vesk_show_objects(${CMAKE_SOURCE_DIR} show_objects)
  add_test(NAME no_libc_maths COMMAND ${CMAKE_SOURCE_DIR}/tests/maths/no_libc_maths.sh ${CMAKE_NM} ${show_objects}
    COMMAND_EXPAND_LISTS)
  set_tests_properties(no_libc_maths PROPERTIES LABELS no_libc_maths)
endfunction()
