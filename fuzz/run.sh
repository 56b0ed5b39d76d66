#!/usr/bin/env bash
# Runs every fuzz target under libFuzzer (ASan+UBSan) on a copy of its seed corpus.
#   fuzz/run.sh [SECONDS] [MAX_RUNS]   each target stops at whichever comes first
#                                      (defaults: 600 s, 1,000,000 executions)
# Targets run side by side; a summary line per target ends the output. Findings (crash-*,
# leak-*, timeout-*) are left in build-fuzz/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
runs=${2:-1000000}
targets=()
for dir in fuzz/*/; do
  [ -f "$dir/CMakeLists.txt" ] && targets+=("krv_fuzz_$(basename "$dir")")
done
cmake --preset fuzz >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]}"

out=build-fuzz/findings
for t in "${targets[@]}"; do
  name=${t#krv_fuzz_}
  rm -rf "$out/$name" && mkdir -p "$out/$name/corpus"
  cp fuzz/"$name"/corpus/* "$out/$name/corpus/"
  (cd "$out/$name" && "../../fuzz/$t" -max_total_time="$seconds" -runs="$runs" -print_final_stats=1 \
     corpus > log.txt 2>&1; echo $? > rc) &
done
wait
status=0
for t in "${targets[@]}"; do
  name=${t#krv_fuzz_}
  dir=$out/$name
  execs=$(grep -m1 '^stat::number_of_executed_units' "$dir/log.txt" | awk '{print $2}')
  secs=$(grep -m1 '^stat::.*time\|Done [0-9]* runs in' "$dir/log.txt" | grep -o '[0-9]* second' | head -1)
  findings=$(find "$dir" -maxdepth 1 -name 'crash-*' -o -maxdepth 1 -name 'leak-*' -o -maxdepth 1 -name 'timeout-*' | wc -l)
  printf '%-16s rc=%s executions=%s %s findings=%s\n' "$name" "$(cat "$dir/rc")" "${execs:-?}" "${secs:-}" "$findings"
  [ "$(cat "$dir/rc")" = 0 ] && [ "$findings" = 0 ] || status=1
done
exit $status
