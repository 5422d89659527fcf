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
    set_tests_properties(${_name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
  endforeach()
endfunction()
