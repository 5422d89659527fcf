# Interface target carrying the project's warning flags; link it PRIVATE.
add_library(sablefin_warnings INTERFACE)
target_compile_options(sablefin_warnings INTERFACE
  $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual>)
if(SABLEFIN_WERROR)
  target_compile_options(sablefin_warnings INTERFACE $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-Werror>)
endif()
