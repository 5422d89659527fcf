# One Qt Test executable per *Test.cpp file found in a folder, each registered with CTest
# (PREFIX keeps target names of different folders apart).
# Tests run on the offscreen platform, so no display is needed; PLATFORM gives the platform
# with its options (screen tests use a 1920×1080 screen from a config file).
find_package(Qt6 REQUIRED COMPONENTS Test)

# Qt's test target defines the test's source and build folders on every compile line, for
# QFINDTESTDATA, which these tests do not use. Absolute paths there make every clone compile
# its tests anew instead of finding them in the compiler cache.
get_target_property(_qt_test_definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
list(FILTER _qt_test_definitions EXCLUDE REGEX "^QT_TESTCASE_(BUILD|SOURCE)DIR=")
set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${_qt_test_definitions}")

# The bare offscreen screen is 800 × 800; screen tests run on one of 1920 × 1080.
set(SABLEFIN_SCREEN_TEST_PLATFORM "offscreen:configfile=${CMAKE_CURRENT_LIST_DIR}/offscreen-1920x1080.json")

function(sablefin_add_qt_tests folder)
  cmake_parse_arguments(ARG "" "PREFIX;PLATFORM" "LIBRARIES" ${ARGN})
  if(NOT ARG_PLATFORM)
    set(ARG_PLATFORM offscreen)
  endif()
  file(GLOB _tests CONFIGURE_DEPENDS ${folder}/*Test.cpp)
  foreach(_source IN LISTS _tests)
    get_filename_component(_name ${_source} NAME_WE)
    set(_name ${ARG_PREFIX}${_name})
    add_executable(${_name} ${_source})
    set_target_properties(${_name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${_name} PRIVATE Qt6::Test ${ARG_LIBRARIES} sablefin_warnings sablefin_test_code)
    add_test(NAME ${_name} COMMAND ${_name})
    set(_environment "QT_QPA_PLATFORM=${ARG_PLATFORM}")
    if(SABLEFIN_SANITIZE)
      # Use after free, overflows and undefined behaviour stop the test. Leaks are not
      # checked here: coroutines still suspended when a test's container goes are never
      # freed, and would bury every other report.
      list(APPEND _environment "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
    endif()
    set_tests_properties(${_name} PROPERTIES ENVIRONMENT "${_environment}" TIMEOUT 300)
  endforeach()
endfunction()
