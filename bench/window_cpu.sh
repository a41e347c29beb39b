#!/usr/bin/env bash
# The simulator's processor use in a real window: on a virtual X display
# (Xvfb, as on a desktop without a GPU), a name is typed, F2 draws a sweep,
# and utime + stime of the process (every thread) are read from /proc over
# the sweep, then over a few idle seconds. Prints the share of one core.
#
#   bench/window_cpu.sh [--runs N] [--sweeps N] [PROGRAM...]
#
# Several programs (say the build of two commits) are measured side by side:
# their runs alternate on one display, so that a busy machine weighs on all
# of them alike. The default program is build-release/bin/endplate. Needs
# Xvfb and xdotool.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
runs=5
sweeps=3
sweep_seconds=1.0  # a sweep is paced to take about a second: the window lies inside it
idle_seconds=4
programs=()
while [ $# -gt 0 ]; do
    case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --sweeps) sweeps="$2"; shift 2 ;;
    -h | --help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) programs+=("$(realpath "$1")"); shift ;;
    esac
done
[ ${#programs[@]} -gt 0 ] || programs=("$root/build-release/bin/endplate")
for p in "${programs[@]}"; do
    [ -x "$p" ] || { echo "window_cpu: $p is not a program" >&2; exit 1; }
done
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "window_cpu: $tool is missing (Debian packages xvfb, xdotool)" >&2; exit 1; }
done

work="$(mktemp -d)"
xvfb_pid=""
program_pid=""
cleanup() {
    [ -n "$program_pid" ] && kill -KILL "$program_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "window_cpu: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY ENDPLATE_DISPLAY

ticks_per_second="$(getconf CLK_TCK)"
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
now() { date +%s.%N; }
# percent TICKS START END: the share of one core, TICKS used from START to END.
percent() {
    awk -v t="$1" -v a="$2" -v b="$3" -v hz="$ticks_per_second" 'BEGIN { printf "%.1f\n", 100 * t / hz / (b - a) }'
}

# One run of a program: its sweep figures go to $work/N.sweep, its idle
# figure to $work/N.idle, the display server's share during the sweeps to
# $work/N.server.
measure() {
    local n="$1" program="$2"
    (cd "$work" && exec "$program" >"$work/$n.log" 2>&1) &
    program_pid=$!
    local window
    window="$(timeout 20 xdotool search --sync --pid "$program_pid" 2>/dev/null | head -n1)" || true
    if [ -z "$window" ]; then
        cat "$work/$n.log" >&2
        echo "window_cpu: $program opened no window" >&2
        exit 1
    fi
    xdotool windowfocus "$window" 2>/dev/null || true
    sleep 1
    xdotool type --delay 20 "Ada Lovelace"
    xdotool key Return
    sleep 1
    local s a b x y t0 t1
    for s in $(seq "$sweeps"); do
        a="$(cpu_ticks "$program_pid")"
        x="$(cpu_ticks "$xvfb_pid")"
        t0="$(now)"
        xdotool key F2
        sleep "$sweep_seconds"
        b="$(cpu_ticks "$program_pid")"
        y="$(cpu_ticks "$xvfb_pid")"
        t1="$(now)"
        percent $((b - a)) "$t0" "$t1" >>"$work/$n.sweep"
        percent $((y - x)) "$t0" "$t1" >>"$work/$n.server"
        sleep 0.6  # the rest of the sweep
    done
    sleep 1
    a="$(cpu_ticks "$program_pid")"
    t0="$(now)"
    sleep "$idle_seconds"
    b="$(cpu_ticks "$program_pid")"
    t1="$(now)"
    percent $((b - a)) "$t0" "$t1" >"$work/$n.idle"
    kill -0 "$program_pid" 2>/dev/null || { cat "$work/$n.log" >&2; echo "window_cpu: $program ended early" >&2; exit 1; }
    kill -TERM "$program_pid" 2>/dev/null || true
    for _ in $(seq 50); do
        kill -0 "$program_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
    program_pid=""
}

# "median (min to max)" of the numbers in the given files.
summary() {
    cat "$@" | sort -g | awk '{ v[NR] = $1 } END {
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%5.1f %% (%.1f to %.1f, %d samples)", m, v[1], v[NR], NR }'
}

echo "window CPU under Xvfb on $DISPLAY: $runs runs, $sweeps sweeps of ${sweep_seconds} s each, ${idle_seconds} s idle"
for r in $(seq "$runs"); do
    for i in "${!programs[@]}"; do
        measure "p$i.r$r" "${programs[$i]}"
    done
done
for i in "${!programs[@]}"; do
    echo "${programs[$i]}"
    echo "  sweep   $(summary "$work/p$i".r*.sweep) of a core"
    echo "  idle    $(summary "$work/p$i".r*.idle) of a core"
    echo "  (Xvfb during the sweep: $(summary "$work/p$i".r*.server))"
done
