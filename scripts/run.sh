#!/usr/bin/env bash
# Installs what is missing, builds, and starts Korvanta from the program folder
# on the delivered databases.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/build.sh"
exec "$here/build/dist/Korvanta"
