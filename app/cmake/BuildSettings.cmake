# Build settings that the code reads as constants: cache values written into a header.
include_guard(GLOBAL)

# Fills TEMPLATE's @NAME@ places with the current values and writes it as HEADER (a path
# relative to the generated include folder, which goes on TARGET's public include path).
function(sablefin_settings_header TARGET TEMPLATE HEADER)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/generated)
  configure_file(${TEMPLATE} ${generated}/${HEADER} @ONLY)
  target_include_directories(${TARGET} PUBLIC ${generated})
endfunction()

# Stops the configuration with "NAME must be WHAT" unless the setting matches REGEX.
function(sablefin_check_setting NAME REGEX WHAT)
  if(NOT "${${NAME}}" MATCHES "${REGEX}")
    message(FATAL_ERROR "${NAME} must be ${WHAT}")
  endif()
endfunction()
