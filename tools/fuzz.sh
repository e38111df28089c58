#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each as its CTest test
# (label fuzz) for a bounded time (seconds per target, default 60), all side
# by side, one core each, from the seed corpora in fuzz/corpus and the corpus
# each grows in build-fuzz/corpus.
# Fails on any finding; a crashing input is left in build-fuzz/findings.
# Prints each target's count of runs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DWUK_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWUK_FUZZ_SECONDS="$seconds" >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzzers

status=0
# A libFuzzer run takes one core: as many side by side as there are fuzzers.
fuzzers=$(ctest --test-dir build-fuzz -N -L fuzz | grep -cE '^ +Test +#')
ctest --test-dir build-fuzz -L fuzz --output-on-failure -j"$fuzzers" || status=$?
# libFuzzer's final count of each run, from CTest's record of the output.
grep -E '^[0-9]+/[0-9]+ Test:|stat::number_of_executed_units' build-fuzz/Testing/Temporary/LastTest.log || true
exit "$status"
