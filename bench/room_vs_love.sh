#!/usr/bin/env bash
# Frame rates of bench_room_gl's room beside LÖVE drawing the same quads (one
# love.graphics.draw call each, vsync off; bench/Files/Graphics/love_sprites),
# side by side in one run: for each room size the two take turns, several
# rounds, and the best round of each is kept (the quietest minutes of a
# shared machine). LÖVE is measured in its own loop (which sleeps 1 ms a
# frame) and without that sleep; the ratio is taken against the faster.
# Beside the frame rates, the processor time a frame costs each program (all
# its threads, llvmpipe's included; the lowest of the rounds), which a busy
# machine disturbs far less: cpu love/room is LÖVE's over the room's, taken
# against LÖVE's cheaper mode.
#
# Usage: bench/room_vs_love.sh [build folder, default build] [rounds, default 3]
# LÖVE is a benchmark peer only: Debian's "love" package is installed here
# when missing (as root), never by the build or the tests. Without DISPLAY the
# runs go under xvfb-run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
[[ "$build" = /* ]] || build="$here/$build"
rounds=${2:-3}
bench="$build/bench/bench_room_gl"
game="$here/bench/Files/Graphics/love_sprites"
seconds=3

if [[ ! -x "$bench" ]]; then
    echo "room_vs_love: $bench is missing; build it with: ninja -C $build bench_room_gl" >&2
    exit 1
fi
if ! command -v love > /dev/null; then
    if [[ $(id -u) -ne 0 ]]; then
        echo "room_vs_love: LÖVE (Debian package love) is missing and installing it needs root" >&2
        exit 1
    fi
    echo "room_vs_love: installing Debian's love package (the benchmark peer)" >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y love > /dev/null || {
        echo "room_vs_love: apt-get install love failed" >&2
        exit 1
    }
fi

if [[ -z "${DISPLAY:-}" && "${ROOM_VS_LOVE_UNDER_X:-}" != 1 ]]; then
    command -v xvfb-run > /dev/null || {
        echo "room_vs_love: no DISPLAY and no xvfb-run" >&2
        exit 1
    }
    ROOM_VS_LOVE_UNDER_X=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$rounds"
fi

# The room's frame rate and processor milliseconds a frame at n instances
# (n + 1,000 quads), as "fps cpu_ms" (cpu_ms "-" from a benchmark without it).
room_run() {
    local out
    out=$("$bench" --benchmark_filter="instances:$1/" 2>&1) || {
        echo "room_vs_love: bench_room_gl failed at $1 instances" >&2
        return 1
    }
    local fps cpu
    fps=$(grep -o ' fps=[0-9.]*[kM]*' <<< "$out" | head -1 | cut -d= -f2)
    cpu=$(grep -o ' cpu_ms=[0-9.]*' <<< "$out" | head -1 | cut -d= -f2)
    echo "$fps ${cpu:--}"
}
# LÖVE's frame rate and processor milliseconds a frame at q quads in a mode
# (sleep or nosleep), as "fps cpu_ms".
love_run() {
    local out
    out=$(timeout 120 love "$game" "$1" "$seconds" "$2" 2>&1) || true
    local fps cpu
    fps=$(grep -o '^fps [0-9.]*' <<< "$out" | head -1 | cut -d' ' -f2)
    cpu=$(grep -o '^cpu_ms [0-9.]*' <<< "$out" | head -1 | cut -d' ' -f2)
    if [[ -z "$fps" ]]; then
        echo "room_vs_love: LÖVE printed no frame rate at $1 quads: $out" >&2
        return 1
    fi
    echo "$fps ${cpu:--}"
}
best() { printf '%s\n' "$@" | sort -g | tail -1; }
least() { printf '%s\n' "$@" | { grep -v '^-$' || true; } | sort -g | head -1; }

printf '%-10s %-6s %-22s %-22s %-22s %-9s %-12s %-12s %s\n' instances quads room_fps love_fps love_nosleep_fps \
    room/love room_cpu_ms love_cpu_ms "cpu love/room"
for n in 1000 5000 20000; do
    q=$((n + 1000))
    rooms=() loves=() bares=() roomCpu=() loveCpu=()
    for ((r = 0; r < rounds; ++r)); do
        read -r f c <<< "$(room_run "$n")"
        rooms+=("$f") roomCpu+=("$c")
        read -r f c <<< "$(love_run "$q" sleep)"
        loves+=("$f") loveCpu+=("$c")
        read -r f c <<< "$(love_run "$q" nosleep)"
        bares+=("$f") loveCpu+=("$c")
    done
    room=$(best "${rooms[@]}")
    love=$(best "${loves[@]}")
    bare=$(best "${bares[@]}")
    ratio=$(awk -v a="$room" -v b="$love" -v c="$bare" 'BEGIN { m = b > c ? b : c; printf "%.2f", a / m }')
    rc=$(least "${roomCpu[@]}")
    lc=$(least "${loveCpu[@]}")
    cr=$(awk -v a="${rc:-0}" -v b="${lc:-0}" 'BEGIN { if (a > 0 && b > 0) printf "%.2f", b / a; else print "-" }')
    printf '%-10s %-6s %-22s %-22s %-22s %-9s %-12s %-12s %s\n' "$n" "$q" "$room (${rooms[*]})" "$love (${loves[*]})" \
        "$bare (${bares[*]})" "$ratio" "${rc:--}" "${lc:--}" "$cr"
done
