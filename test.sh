#!/usr/bin/env bash
# Installs what is missing, builds (normal and ASan+UBSan builds), starts the local services the
# tests need and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")"
source tools/deps.sh
source tools/test-services.sh
qv_install_deps
qv_install_node_tools

tools/format.sh --check

jobs=$(qv_jobs)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON -DQV_BENCH=OFF
cmake --build build-asan -j"$jobs"

# the tests' status is the script's: stopping the services must not change it
trap 'qv_stop_services || true' EXIT
qv_start_pulse
qv_start_xvfb
export QT_QPA_PLATFORM=offscreen
# The program's spot server and PSK Reporter, aimed at a closed loopback port: no test reaches them.
export QUORVEX_SPOT_SERVER=127.0.0.1:9
export QUORVEX_PSKREPORTER_SERVER=127.0.0.1:9
export QV_TEST_ARTIFACTS="$PWD/build/test-artifacts"
mkdir -p "$QV_TEST_ARTIFACTS"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# A hung test is ended after this many seconds and reported by name (tests of our own helpers
# set the same default; a test may ask for more with TIMEOUT).
timeout=${QV_TEST_TIMEOUT:-180}
status=0
ctest --test-dir build --output-on-failure -j"$jobs" --timeout "$timeout" || status=1
ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout "$timeout" -LE heavy || status=1
exit $status
