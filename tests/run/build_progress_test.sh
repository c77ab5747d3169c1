#!/usr/bin/env bash
# What run.sh shows while it configures and builds: the configure step once, then the build's steps counted as they
# finish (a line every tenth of the way into a log, one line rewritten in place on a terminal), the compiler's own
# lines passed on, and a failed build said as such. The build tool is a stand-in on PATH that plays ninja's output.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

mkdir -p "$work/bin"
cat > "$work/bin/cmake" <<'EOF'
#!/usr/bin/env bash
# Configure: writes the files a configured folder has. Build: twenty steps as ninja writes them into a pipe.
if [ "$1" = -S ]; then
  echo "-- Configuring done"
  touch "$4/CMakeCache.txt" "$4/build.ninja"
  echo configured >> "$4/runs"
  exit 0
fi
echo "[0/2] Re-checking globbed directories..."
for i in $(seq 1 20); do
  status=${NINJA_STATUS-"[%f/%t] "}
  status=${status//%f/$i}
  echo "${status//%t/20}Building CXX object step$i.o"
  [ "$i" = 7 ] && echo "step7.cpp:3:5: warning: unused variable 'x'"
done
exit "${FAKE_BUILD_STATUS:-0}"
EOF
chmod +x "$work/bin/cmake"

# zs_build in a shell of its own, as run.sh calls it; its output and status.
run_build() {
  PATH="$work/bin:$PATH" ZS_BUILD_DIR="$work/build" bash -c \
    "source '$root/scripts/sims.sh'; zs_build Setup; echo 'after the build'" > "$work/out" 2>&1
}

mkdir -p "$work/build"
export NINJA_STATUS="%p "   # the user's own status format does not hide the progress
run_build
status=$?
[ "$status" = 0 ] || fail "a good build ended with status $status"
grep -q '^configuring ' "$work/out" || fail "the first start does not say it configures"
grep -q 'Configuring done' "$work/out" && fail "configure's own lines reach the user"
grep -q '^building Setup' "$work/out" || fail "no line says what is built"
# Steps 1..20 of 20: one line for each tenth reached, 0 % to 100 %.
progress=$(grep -c ' of 20 steps done' "$work/out")
[ "$progress" = 11 ] || fail "$progress progress lines instead of 11"
grep -q '^  20 of 20 steps done (100%)$' "$work/out" || fail "the last step is not shown"
grep -q '^  10 of 20 steps done (50%)$' "$work/out" || fail "the half-way step is not shown"
grep -q "^step7.cpp:3:5: warning: unused variable 'x'$" "$work/out" || fail "the compiler's warning is lost"
grep -q '^\[' "$work/out" && fail "ninja's raw step lines reach the user"
grep -q 'Re-checking\| of 2 steps' "$work/out" && fail "ninja's check of the build files is shown as the build's progress"
grep -q '^after the build$' "$work/out" || fail "the script did not go on after the build"

# A second start configures nothing again.
run_build
grep -q '^configuring ' "$work/out" && fail "a configured folder is configured again"
[ "$(wc -l < "$work/build/runs")" = 1 ] || fail "configure ran more than once"

# A failed build stops the script with its reason.
FAKE_BUILD_STATUS=1 run_build
status=$?
[ "$status" = 1 ] || fail "a failed build ended with status $status"
grep -q '^the build failed$' "$work/out" || fail "a failed build is not said"
grep -q '^after the build$' "$work/out" && fail "the script went on after a failed build"

# On a terminal: one line that counts up in place, and a line of its own for the warning.
script -qec "env PATH='$work/bin:$PATH' ZS_BUILD_DIR='$work/build' bash -c \"source '$root/scripts/sims.sh'; zs_build Setup\"" \
  /dev/null > "$work/tty" 2>&1
tr '\r' '\n' < "$work/tty" | grep -q '^  20 of 20 steps done (100%)' || fail "the terminal does not see the last step"
[ "$(grep -c 'steps done' "$work/tty")" -le 3 ] || fail "the terminal gets a new line for every step"
tr '\r' '\n' < "$work/tty" | grep -q "^step7.cpp:3:5: warning" || fail "the terminal loses the warning"

[ "$failures" = 0 ] && echo "build progress: all checks passed"
exit $((failures > 0))
