#!/usr/bin/env bash
# Installs what is missing, builds the program and runs the game.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/bootstrap.sh"
bash "$here/scripts/build.sh" build
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]] && command -v xvfb-run >/dev/null; then
  exec xvfb-run -a "$here/build/src/quillrun" "$@"
fi
exec "$here/build/src/quillrun" "$@"
