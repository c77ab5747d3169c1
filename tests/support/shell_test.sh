# Sourced (bash) by the shell tests: their folder, the processes they start, and their bounded waits.
#
# zs_test_dir PREFIX: makes the test's folder, $ZS_TEST_DIR (/tmp/PREFIX-XXXXXX); when the script exits, every
# process in ZS_TEST_PIDS (the test's own, which the script appends) and then in ZS_X_PIDS (its X session's, see
# x_session.sh) is ended and waited for, and the folder removed (kept when ZS_KEEP_TEST_DIRS is set).
# zs_fail TEXT: says "FAIL: TEXT" on standard error and exits with status 1.
# zs_wait_for SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds, for at most SECONDS of real time (a
# loaded machine makes each try slow, so the bound is time, not tries); false when it never did.
# zs_wait_end PID SECONDS: waits until process PID has ended (gone, or a zombie left for this shell's wait);
# false when it still runs after SECONDS.
ZS_TEST_PIDS=()
[ -n "${ZS_X_PIDS+set}" ] || ZS_X_PIDS=()
ZS_TEST_DIR=""

zs_cleanup() {
  local p
  for p in "${ZS_TEST_PIDS[@]}" "${ZS_X_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${ZS_TEST_PIDS[@]}" "${ZS_X_PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
  if [ -n "$ZS_TEST_DIR" ] && [ -z "${ZS_KEEP_TEST_DIRS:-}" ]; then rm -rf "$ZS_TEST_DIR"; fi
}

zs_test_dir() {
  ZS_TEST_DIR=$(mktemp -d "/tmp/$1-XXXXXX") || { echo "FAIL: no folder for the test" >&2; exit 1; }
  trap zs_cleanup EXIT
}

zs_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

zs_wait_for() {
  local seconds=$1
  shift
  local end=$((SECONDS + seconds))
  while [ "$SECONDS" -lt "$end" ]; do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.05
  done
  "$@" >/dev/null 2>&1
}

zs_ended() {
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 0
  [ -z "$state" ] || [ "$state" = Z ]
}

zs_wait_end() {
  zs_wait_for "$2" zs_ended "$1"
}
