#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the plain build, the
# threaded tests under ThreadSanitizer, then everything (fuzzers included) under
# AddressSanitizer and UndefinedBehaviorSanitizer. Ends with ctest's summary.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
bash "$here/scripts/bootstrap.sh"
# The tests' oracles and models run "python3": Debian's, which has the packages
# bootstrap installs. A version manager's shim ahead of it on PATH (this machine
# kind has one) is a shell script that cost about a second a call under load,
# and some tests call Python dozens of times.
if [ -x /usr/bin/python3 ]; then
  pybin=$(mktemp -d)
  ln -s /usr/bin/python3 "$pybin/python3"
  export PATH="$pybin:$PATH"
  trap 'rm -rf "$pybin"' EXIT
fi
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
# The cache keys paths relative to the checkout, so the same tree cloned into
# another folder hits what an earlier run compiled. The precompiled header is
# remade in every build folder: its time stamps and definitions are left out of
# the key, and a fresh clone's headers are newer than the cache's check allows.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$here}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}

# The test programs share one precompiled header in every stage, and the plain
# build keeps line tables and function names only (as the sanitizer builds do):
# full debug information doubled the compile and link time of the test
# programs, and failures still name file and line.
lean_debug=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")

# The free disk before each stage, in the log: the three build folders and the
# compiler cache take about 12 GB together.
disk() { echo "== disk: $(df -h --output=avail "$here" | tail -1 | tr -d ' ') free"; }
disk
# CI runs no benchmark: the plain build leaves them to `ninja bench`, which
# still builds every one of them.
echo "== plain build"
bash "$here/scripts/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILL_TEST_PCH=ON -DQUILL_BENCH_IN_ALL=OFF "${lean_debug[@]}"
(cd "$here/build" && ctest -j "$jobs" --output-on-failure --timeout 600)

# The sanitizer stages compile the engine as unity groups (QUILL_UNITY): an
# instrumented engine file spends most of its time on the headers it shares
# with its neighbours. The plain stage keeps compiling it file by file, so each
# file is still seen to stand on its own.
disk
echo "== ThreadSanitizer build"
bash "$here/scripts/build.sh" build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQUILL_TSAN=ON -DQUILL_BENCH=OFF -DQUILL_REAL_PLATFORM=OFF -DQUILL_TEST_PCH=ON -DQUILL_UNITY=ON
(cd "$here/build-tsan" && TSAN_OPTIONS=halt_on_error=1 ctest -j "$jobs" --output-on-failure --timeout 600)

# The AddressSanitizer stage links its 300 test and fuzz programs against one
# shared engine library (QUILL_SHARED_ENGINE): each program statically linked
# carried its own instrumented engine of about 30 MB, 12 GB in all, which
# filled the disk of a CI machine; shared, the folder takes about 4 GB and
# links in a fraction of the time.
disk
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
bash "$here/scripts/build.sh" build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQUILL_SANITIZE=ON -DQUILL_FUZZ=ON -DQUILL_BENCH=OFF -DQUILL_REAL_PLATFORM=OFF -DQUILL_TEST_PCH=ON -DQUILL_UNITY=ON \
  -DQUILL_SHARED_ENGINE=ON
cd "$here/build-asan"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest -j "$jobs" --output-on-failure --timeout 600
