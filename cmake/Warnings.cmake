# Interface target carrying the project's warning flags; link it PRIVATE.
add_library(sablefin_warnings INTERFACE)
target_compile_options(sablefin_warnings INTERFACE
  $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual>)
if(SABLEFIN_WERROR)
  target_compile_options(sablefin_warnings INTERFACE $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-Werror>)
endif()

# Test programs: their own code is glue around the libraries, which keep the build's full
# optimisation; less of it here halves the compile time of the suites.
add_library(sablefin_test_code INTERFACE)
target_compile_options(sablefin_test_code INTERFACE $<$<CONFIG:RelWithDebInfo>:-O1>)
