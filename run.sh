#!/usr/bin/env bash
# Installs what is missing, builds and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
source tools/deps.sh
qv_install_deps
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(qv_jobs)"
if [ -x build/app/quorvex-max ]; then
  exec build/app/quorvex-max "$@"
fi
echo "Built everything. The desktop program is not yet part of the build, so there is nothing to start."
