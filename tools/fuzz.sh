#!/usr/bin/env bash
# Coverage-guided fuzzing of the parsers of outside input (tests/fuzz).
#
#   tools/fuzz.sh [TARGET|all] [SECONDS]   fuzz one target or all of them, SECONDS each (300)
#   tools/fuzz.sh seeds [TARGET|all]       rewrite the seed corpus in the tree from our encoders
#   tools/fuzz.sh list                     the targets
#
# Builds with clang 14 in build-fuzz (-DQV_FUZZ=ON: libraries with fuzzer-no-link, ASan and
# UBSan). Runs on QV_FUZZ_JOBS workers (all cores by default) at low priority, with a
# per-input time-out and memory limit. The growing corpus and any crash, leak, time-out or
# out-of-memory input go to QV_FUZZ_OUT (default /tmp/qv-fuzz), never into the tree: a
# finding is copied into tests/fuzz/corpus/<target>/ by hand, with its fix.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh

command=${1:-all}
out=${QV_FUZZ_OUT:-/tmp/qv-fuzz}
jobs=${QV_FUZZ_JOBS:-$(qv_jobs)}
timeout=${QV_FUZZ_TIMEOUT:-10}   # seconds per input
rss=${QV_FUZZ_RSS_MB:-2048}      # memory per worker
targets=$(cd tests/fuzz && ls ./*_fuzz.cpp | sed 's|^\./||; s|_fuzz\.cpp$||')

if [ "$command" = list ]; then
  echo "$targets"
  exit 0
fi

qv_install_deps "${QV_FUZZ_PACKAGES[@]}"
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQV_FUZZ=ON -DQV_BENCH=OFF >/dev/null

pick() {
  local want=${1:-all}
  if [ "$want" = all ]; then echo "$targets"; return; fi
  echo "$targets" | grep -qx "$want" || { echo "no fuzz target $want (tools/fuzz.sh list)" >&2; exit 2; }
  echo "$want"
}

if [ "$command" = seeds ]; then
  chosen=$(pick "${2:-all}")
  # shellcheck disable=SC2046
  nice -n 15 cmake --build build-fuzz -j"$jobs" --target $(printf 'fuzz_replay_%s ' $chosen)
  for t in $chosen; do
    rm -rf "tests/fuzz/corpus/$t"
    QT_QPA_PLATFORM=offscreen "build-fuzz/tests/fuzz/fuzz_replay_$t" --write-seeds "tests/fuzz/corpus/$t"
    echo "$t: $(ls "tests/fuzz/corpus/$t" | wc -l) seeds, $(du -sk "tests/fuzz/corpus/$t" | cut -f1) kB"
  done
  exit 0
fi

chosen=$(pick "$command")
seconds=${2:-300}
# shellcheck disable=SC2046
nice -n 15 cmake --build build-fuzz -j"$jobs" --target $(printf 'fuzz_%s ' $chosen)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp"
export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-/usr/bin/llvm-symbolizer-14}
summary=()
for t in $chosen; do
  work="$out/$t"
  mkdir -p "$work/corpus" "$work/findings"
  cp -n "tests/fuzz/corpus/$t/"* "$work/corpus/" 2>/dev/null || true
  dict=()
  # the fuzzer runs in its work folder: the dictionary by its full path
  [ -f "tests/fuzz/$t.dict" ] && dict=(-dict="$PWD/tests/fuzz/$t.dict")
  echo "== $t: $seconds s on $jobs workers, findings in $work/findings"
  (cd "$work" && nice -n 15 "$OLDPWD/build-fuzz/tests/fuzz/fuzz_$t" -fork="$jobs" -ignore_crashes=1 \
      -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb="$rss" -malloc_limit_mb="$rss" \
      -artifact_prefix="$work/findings/" -print_final_stats=1 "${dict[@]}" "$work/corpus" \
      "$OLDPWD/tests/fuzz/corpus/$t") >"$work/fuzz.log" 2>&1 || true
  # last progress line of the run: executions, coverage (edges), features, corpus size
  stats=$(grep -E '^#[0-9]+' "$work/fuzz.log" | tail -1 || true)
  findings=$(find "$work/findings" -type f | wc -l)
  summary+=("$t: ${stats:-no progress line (see $work/fuzz.log)}; findings: $findings")
done
echo
printf '%s\n' "${summary[@]}"
