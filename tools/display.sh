# Whether lobu can open its window here. Source it; lobu_display_problem prints
# why not and returns 1, or prints nothing and returns 0. Qt aborts without a
# display, with a message that does not say what to do.
lobu_display_problem() {
  local platform=${QT_QPA_PLATFORM:-}
  case "$platform" in
    "")
      [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] && return 0
      echo "no display: neither DISPLAY nor WAYLAND_DISPLAY is set, so lobu cannot open its window"
      ;;
    xcb*)
      [ -n "${DISPLAY:-}" ] && return 0
      echo "no display: QT_QPA_PLATFORM is $platform but DISPLAY is not set"
      ;;
    wayland*)
      [ -n "${WAYLAND_DISPLAY:-}" ] && return 0
      echo "no display: QT_QPA_PLATFORM is $platform but WAYLAND_DISPLAY is not set"
      ;;
    *)
      return 0 # offscreen, vnc, ...: Qt needs no display
      ;;
  esac
  echo "  run it on a desktop, or under a virtual X server:  xvfb-run -a bash tools/start.sh"
  echo "  or without showing anything:  QT_QPA_PLATFORM=offscreen bash tools/start.sh"
  return 1
}
