#!/bin/sh
# Compiler launcher of the test programs when QUILL_TEST_CXX names another
# compiler than the build's: their own code (and the precompiled header they
# share) is compiled by that compiler, while the engine, the game and the
# platform layers they link keep the build's compiler, and so does the link.
# Usage (set by cmake/QuillHelpers.cmake):
#   test_cxx.sh <compiler> <cache program or -> <the build's compiler> <arguments...>
cxx=$1
cache=$2
shift 3
pch=
prev=
for a in "$@"; do
  if [ "$a" = c++-header ] && [ "$prev" = -x ]; then pch=1; fi
  prev=$a
done
if [ -n "$pch" ]; then
  # Making the shared header: an older one beside it would be taken for the
  # header it includes. Without its time stamp a cached copy stays usable.
  out=
  prev=
  for a in "$@"; do
    if [ "$prev" = -o ]; then out=$a; fi
    prev=$a
  done
  [ -n "$out" ] && rm -f "$out"
  set -- "$@" -Xclang -fno-pch-timestamp
fi
if [ "$cache" = - ]; then
  exec "$cxx" "$@"
fi
exec "$cache" "$cxx" "$@"
