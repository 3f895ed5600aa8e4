#!/usr/bin/env bash
# The first session again, under Debian's openbox window manager.
# Usage: ShellSessionOpenbox.sh <lobu> <lobu-run>
set -euo pipefail
E2E_WM=openbox exec bash "$(dirname "$0")/ShellSession.sh" "$@"
