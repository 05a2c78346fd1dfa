# Sourced by scripts/run.sh and scripts/test.sh, from the clone's root: both trees compile
# through ccache with one cache in the build folder. Test code is compiled with one command
# in both trees (kliche_test_code() in src/testing/CMakeLists.txt), so the sanitizer tree
# takes the test code that the optimised tree compiled, and a test run after run.sh takes
# the program that run.sh compiled. Paths are hashed relative to the clone, not to the
# build folder, so that the two trees hit. In depend mode ccache learns the headers from
# the compiler's own dependency file instead of running the preprocessor first: a miss
# (every file of the first tree on a fresh clone) then costs 3 % over the compile instead
# of 7 %.
export CCACHE_DIR="$PWD/build/ccache" CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
export CCACHE_DEPEND=true
compiler_cache=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
