# Material icons, filled and outlined, from the npm package @material-design-icons/font.
# Fetched at configure time with `npm pack` (no install scripts run), checked against a
# pinned hash and kept in the shared folder of third-party parts: a later configure finds the stamp and does
# nothing. Sets MATERIAL_ICONS_FILLED and MATERIAL_ICONS_OUTLINED to the two woff2 files.
set(MATERIAL_ICONS_NPM_VERSION 0.14.15)
set(MATERIAL_ICONS_NPM_SHA256 66033770b8f3f3d762533f948270bb92f2d1e64975a85ae3b627ac1ffa618527)

set(_mi_root ${SABLEFIN_DEPS_DIR}/material-icons)
set(_mi_stamp ${_mi_root}/.fetched-${MATERIAL_ICONS_NPM_VERSION}-${MATERIAL_ICONS_NPM_SHA256})
set(MATERIAL_ICONS_FILLED ${_mi_root}/package/material-icons.woff2)
set(MATERIAL_ICONS_OUTLINED ${_mi_root}/package/material-icons-outlined.woff2)

if(NOT EXISTS ${_mi_stamp})
  message(STATUS "Fetching the Material icon fonts ${MATERIAL_ICONS_NPM_VERSION}")
  file(REMOVE_RECURSE ${_mi_root})
  file(MAKE_DIRECTORY ${_mi_root})
  find_program(NPM_EXECUTABLE npm REQUIRED)
  execute_process(COMMAND ${NPM_EXECUTABLE} pack --silent @material-design-icons/font@${MATERIAL_ICONS_NPM_VERSION}
                          --pack-destination ${_mi_root}
                  RESULT_VARIABLE _rc ERROR_VARIABLE _err OUTPUT_QUIET)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "npm pack of the icon fonts failed:\n${_err}")
  endif()
  set(_tgz ${_mi_root}/material-design-icons-font-${MATERIAL_ICONS_NPM_VERSION}.tgz)
  file(SHA256 ${_tgz} _sum)
  if(NOT _sum STREQUAL MATERIAL_ICONS_NPM_SHA256)
    message(FATAL_ERROR "icon font package hash mismatch: ${_sum}")
  endif()
  file(ARCHIVE_EXTRACT INPUT ${_tgz} DESTINATION ${_mi_root}
       PATTERNS package/material-icons.woff2 package/material-icons-outlined.woff2 package/LICENSE)
  file(TOUCH ${_mi_stamp})
endif()
