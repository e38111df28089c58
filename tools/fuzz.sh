#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (seconds per target, default 60), starting from the seed corpora in
# fuzz/corpus. Fails on any finding; a crashing input is left in
# build-fuzz/findings.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DWUK_FUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target decoder_fuzz frame_reader_fuzz replay_log_fuzz

# Options of a target beyond the common ones: the replay's complaints about
# bad logs go to standard error, which libFuzzer mutes for the target while
# keeping its own and the sanitizers' reports.
declare -A options=([replay_log]=-close_fd_mask=2)

mkdir -p build-fuzz/findings
for target in decoder frame_reader replay_log; do
  corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus"
  cp -n fuzz/corpus/$target/* "$corpus"/
  echo "== fuzzing $target for ${seconds}s"
  log=build-fuzz/$target.log
  # shellcheck disable=SC2086 # the options are words
  if ! build-fuzz/fuzz/${target}_fuzz ${options[$target]:-} -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix=build-fuzz/findings/$target- "$corpus" >"$log" 2>&1; then
    tail -40 "$log"
    echo "fuzzer $target found a fault" >&2
    exit 1
  fi
  # The last status line carries the coverage; the final stats the run count.
  grep -E '^#[0-9]+' "$log" | tail -1
  grep -E 'stat::number_of_executed_units' "$log"
done
