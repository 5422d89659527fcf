# One Qt Test executable per *Test.cpp file found in a folder, each registered with CTest
# (PREFIX keeps target names of different folders apart).
# Tests run on the offscreen platform, so no display is needed.
find_package(Qt6 REQUIRED COMPONENTS Test)

function(sablefin_add_qt_tests folder)
  cmake_parse_arguments(ARG "" "PREFIX" "LIBRARIES" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${folder}/*Test.cpp)
  foreach(_source IN LISTS _tests)
    get_filename_component(_name ${_source} NAME_WE)
    set(_name ${ARG_PREFIX}${_name})
    add_executable(${_name} ${_source})
    set_target_properties(${_name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${_name} PRIVATE Qt6::Test ${ARG_LIBRARIES} sablefin_warnings)
    add_test(NAME ${_name} COMMAND ${_name})
    set(_environment "QT_QPA_PLATFORM=offscreen")
    if(SABLEFIN_SANITIZE)
      # Use after free, overflows and undefined behaviour stop the test. Leaks are not
      # checked here: coroutines still suspended when a test's container goes are never
      # freed, and would bury every other report.
      list(APPEND _environment "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
    endif()
    set_tests_properties(${_name} PROPERTIES ENVIRONMENT "${_environment}" TIMEOUT 300)
  endforeach()
endfunction()
