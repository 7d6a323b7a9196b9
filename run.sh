#!/usr/bin/env bash
# Installs what is missing, builds the program (only what it needs: ./test.sh builds the tests
# and benchmarks) and starts it.
set -euo pipefail
cd "$(dirname "$0")"
source tools/deps.sh
qv_install_deps
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(qv_jobs)" --target quorvex-max
exec build/app/quorvex-max "$@"
