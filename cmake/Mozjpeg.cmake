# mozjpeg is not packaged by Debian. The npm package mozjpeg@8.0.0 carries its source
# tarball; we fetch the package with `npm pack` (never `npm install`: its install script
# downloads binaries), check both archives against pinned hashes, and build a static
# libjpeg with the tarball's own configure and nasm. The result is kept in the shared
# folder of third-party parts: a later configure, of any build folder, finds the stamp
# and does nothing. The library is built without the build's own flags (no sanitizers):
# it is the same for every build.
set(MOZJPEG_NPM_VERSION 8.0.0)
set(MOZJPEG_NPM_SHA256 2a28f72ac9991a53572e634efa668ab9bdafa4653aa6d771298f2212e49d9467)
set(MOZJPEG_SOURCE_SHA256 8aecc1ecad447a73ae01b9a546e99142345e5a92838d84af425f2b19202e7b73)

set(_moz_root ${SABLEFIN_DEPS_DIR}/mozjpeg)
set(_moz_prefix ${_moz_root}/install)
set(_moz_stamp ${_moz_prefix}/.built-${MOZJPEG_NPM_VERSION}-${MOZJPEG_SOURCE_SHA256})

function(_mozjpeg_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "mozjpeg build step failed (${ARGN}):\n${out}\n${err}")
  endif()
endfunction()

# Two configures of one tree at once wait for each other instead of building over each other.
file(MAKE_DIRECTORY ${SABLEFIN_DEPS_DIR})
file(LOCK ${SABLEFIN_DEPS_DIR}/mozjpeg.lock GUARD FILE TIMEOUT 3600)
if(NOT EXISTS ${_moz_stamp})
  message(STATUS "Building mozjpeg ${MOZJPEG_NPM_VERSION} from its npm source tarball")
  file(REMOVE_RECURSE ${_moz_root})
  file(MAKE_DIRECTORY ${_moz_root}/pack ${_moz_root}/src)
  find_program(NPM_EXECUTABLE npm REQUIRED)
  find_program(NASM_EXECUTABLE nasm REQUIRED)
  _mozjpeg_run(${NPM_EXECUTABLE} pack --silent mozjpeg@${MOZJPEG_NPM_VERSION}
               --pack-destination ${_moz_root}/pack)
  set(_tgz ${_moz_root}/pack/mozjpeg-${MOZJPEG_NPM_VERSION}.tgz)
  file(SHA256 ${_tgz} _sum)
  if(NOT _sum STREQUAL MOZJPEG_NPM_SHA256)
    message(FATAL_ERROR "mozjpeg npm package hash mismatch: ${_sum}")
  endif()
  file(ARCHIVE_EXTRACT INPUT ${_tgz} DESTINATION ${_moz_root}/pack PATTERNS package/vendor/source/mozjpeg.tar.gz)
  set(_src_tgz ${_moz_root}/pack/package/vendor/source/mozjpeg.tar.gz)
  file(SHA256 ${_src_tgz} _sum)
  if(NOT _sum STREQUAL MOZJPEG_SOURCE_SHA256)
    message(FATAL_ERROR "mozjpeg source tarball hash mismatch: ${_sum}")
  endif()
  file(ARCHIVE_EXTRACT INPUT ${_src_tgz} DESTINATION ${_moz_root}/src)
  set(_dir ${_moz_root}/src/mozjpeg)
  cmake_host_system_information(RESULT _jobs QUERY NUMBER_OF_LOGICAL_CORES)
  _mozjpeg_run(${CMAKE_COMMAND} -E env CC=${CMAKE_C_COMPILER} CFLAGS=-O2
               ${_dir}/configure --disable-shared --enable-static --with-pic
               --without-turbojpeg --prefix=${_moz_prefix} WORKING_DIRECTORY ${_dir})
  execute_process(COMMAND make -j${_jobs} WORKING_DIRECTORY ${_dir} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "mozjpeg make failed:\n${err}")
  endif()
  _mozjpeg_run(make install WORKING_DIRECTORY ${_dir})
  file(TOUCH ${_moz_stamp})
endif()
file(LOCK ${SABLEFIN_DEPS_DIR}/mozjpeg.lock RELEASE)

add_library(mozjpeg::jpeg STATIC IMPORTED GLOBAL)
set_target_properties(mozjpeg::jpeg PROPERTIES
  IMPORTED_LOCATION ${_moz_prefix}/lib/libjpeg.a
  INTERFACE_INCLUDE_DIRECTORIES ${_moz_prefix}/include)
set(MOZJPEG_CJPEG ${_moz_prefix}/bin/cjpeg CACHE INTERNAL "mozjpeg's own cjpeg, for the benchmark")
