# Sourced by the build scripts from the top of the tree. A compiler cache, where there is
# one, keyed on paths relative to the tree: a second build of the same sources, from this
# clone or another, compiles only what changed.
if command -v ccache >/dev/null 2>&1; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
fi
