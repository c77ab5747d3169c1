# Sourced (bash): a private X server (Xvfb) under a window manager (openbox), as a user's desktop runs the programs.
#
# zs_x_session DIR [GEOMETRY]: starts both, their logs in DIR, and exports DISPLAY; ZS_X_PIDS then holds the two
# process ids for the caller to end. On failure it prints why on standard error and returns 1.
#
# The server runs with -noreset: by default an X server resets whenever its last client leaves, and a client that
# connects during the reset is dropped. A probe that comes and goes before the window manager connects (xprop
# below, or any tool of the caller's) makes exactly that window, and the window manager then fails with "Failed to
# open the display". The server names its display (-displayfd) only once it listens, so a client may connect
# at once. Every wait is bounded by real time, not by tries: on a loaded machine each try itself takes long.
ZS_X_PIDS=()

# zs_wm_awake UNTIL: openbox names itself before it has read the events of its start (some of them its own), and now
# and then it then sleeps with them unhandled: a window a program maps then stays unmapped until some other event
# wakes it. A request it answers (the number of desktops, changed and put back) wakes it and shows it handles events.
zs_wm_awake() {
  local until=$1 n want
  # It names its desktops a moment after itself.
  until n=$(xdotool get_num_desktops 2>/dev/null) && [ -n "$n" ]; do
    [ "$SECONDS" -lt "$until" ] || { echo "the window manager does not answer" >&2; return 1; }
    sleep 0.05
  done
  # Asked again on every try: a request read while it falls asleep waits as the others do.
  for want in $((n + 1)) "$n"; do
    while [ "$(xdotool get_num_desktops 2>/dev/null)" != "$want" ]; do
      [ "$SECONDS" -lt "$until" ] || { echo "the window manager does not answer" >&2; return 1; }
      xdotool set_num_desktops "$want" 2>/dev/null
      sleep 0.05
    done
  done
}

zs_x_session() {
  local dir=$1 geometry=${2:-1024x768x24} number="" until
  mkfifo "$dir/x-display" || return 1
  Xvfb -displayfd 3 -noreset -screen 0 "$geometry" -nolisten tcp 3>"$dir/x-display" >"$dir/xvfb.log" 2>&1 &
  local xvfb=$!
  ZS_X_PIDS+=("$xvfb")
  # The fifo's write end closes when the server ends, so a server that fails does not leave the read waiting.
  read -r -t 60 number <"$dir/x-display"
  rm -f "$dir/x-display"
  case $number in
    '' | *[!0-9]*) cat "$dir/xvfb.log" >&2; echo "the X server did not start" >&2; return 1 ;;
  esac
  export DISPLAY=":$number"
  unset WAYLAND_DISPLAY
  openbox --sm-disable >"$dir/openbox.log" 2>&1 &
  local wm=$!
  ZS_X_PIDS+=("$wm")
  # The window manager is running once it names itself on the root window.
  until=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$until" ]; do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && { zs_wm_awake "$until" && return 0; break; }
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.05
  done
  cat "$dir/openbox.log" >&2
  echo "the window manager did not start" >&2
  return 1
}
