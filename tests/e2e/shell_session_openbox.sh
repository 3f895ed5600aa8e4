#!/usr/bin/env bash
# The first session again, under Debian's openbox window manager.
# Usage: shell_session_openbox.sh <lobu> <lobu-run>
set -euo pipefail
E2E_WM=openbox exec bash "$(dirname "$0")/shell_session.sh" "$@"
