#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/build.sh"
if [ -x "$here/scripts/start-test-services.sh" ]; then
  bash "$here/scripts/start-test-services.sh"
fi
cd "$here/build"
ctest --output-on-failure -j"$(nproc)"
