#!/usr/bin/env bash
# Runs some rows of a widget test once as an unprivileged user, so that they meet
# the file system's own refusals rather than the fault a superuser's run injects.
# Usage: as_unprivileged.sh TEST_PROGRAM [QtTest arguments: function:tag ...]
# A program in a folder the user cannot enter (a private checkout) runs as a copy.
# Skips (77) where no such user can be taken or it cannot reach the program.
set -u
bin=$1
shift
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: not root: the ordinary run of these rows already meets real permissions"
  exit 77
fi
command -v setpriv >/dev/null || { echo "SKIP: setpriv is not installed"; exit 77; }
as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
chmod 0777 "$home"
if ! "${as_nobody[@]}" test -x "$bin"; then
  cp "$bin" "$home/program" && chmod 0755 "$home/program" && bin=$home/program
fi
"${as_nobody[@]}" test -x "$bin" || { echo "SKIP: the user nobody cannot reach $bin"; exit 77; }
"${as_nobody[@]}" mkdir -m 0700 "$home/run" "$home/config" "$home/tmp"
"${as_nobody[@]}" env HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/config" \
  TMPDIR="$home/tmp" QT_QPA_PLATFORM=offscreen "$bin" "$@"
