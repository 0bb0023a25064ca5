#!/usr/bin/env bash
# CPU cores a window uses and the frames it runs, under Xvfb (its GL is software, so every
# pixel drawn costs CPU): a bare SDL window that sits idle, one that presents 60 frames a
# second, the board waiting for the player's roll (offline: no turn timer), and a match against
# three bots in which the player misses turns and the bots roll and walk their pawns.
#   bench/window_cpu.sh BUILD_DIR [SECONDS]
# Prints one line per case: cores (user+system time over wall time) and fps (engine frames
# a second, from the automation driver's frame counter; the bare windows count their own).
set -euo pipefail
build="$(cd "${1:?build dir}" && pwd)"
seconds="${2:-10}"
command -v xvfb-run >/dev/null || { echo "window_cpu: xvfb-run is missing; skipped"; exit 0; }
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

cat >"$data/run.sh" <<'RUN'
#!/usr/bin/env bash
set -euo pipefail
build=$1 seconds=$2 data=$3
hz=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }
cores() { awk -v a="$1" -v b="$2" -v hz="$hz" -v s="$3" 'BEGIN {printf "%.2f", (b - a) / hz / s}'; }

bare() { # label, bare_sdl flags...
  local label=$1; shift
  "$build/bench/bare_sdl" "$@" --hold $((seconds + 2)) >"$data/bare.out" 2>/dev/null &
  local pid=$! t0
  sleep 1
  t0=$(cpu $pid)
  sleep "$seconds"
  local c
  c=$(cores "$t0" "$(cpu $pid)" "$seconds")
  wait $pid || true
  local fps
  fps=$(awk -v s="$((seconds + 2))" '/^frames/ {printf "%.1f", $2 / s}' "$data/bare.out")
  echo "window_cpu case=$label cores=$c fps=${fps:-0}"
}

# The app beside the driver: one command out, one answer back.
app() { # label, setup-commands (one per line), app flags...
  local label=$1 setup=$2; shift 2
  coproc APP { exec "$build/src/app/ruvi" --automation --data-dir "$data/d-$label" "$@" 2>"$data/$label.log"; }
  local pid=$APP_PID line t0 f0 f1
  ask() { echo "$1" >&"${APP[1]}"; read -r line <&"${APP[0]}"; }
  while IFS= read -r cmd; do
    [ -n "$cmd" ] && ask "$cmd"
  done <<<"$setup"
  ask '{"cmd":"step","frames":1}'
  f0=$(grep -o '"frame":[0-9]*' <<<"$line" | cut -d: -f2)
  t0=$(cpu $pid)
  ask "{\"cmd\":\"step\",\"seconds\":$seconds}"
  local c
  c=$(cores "$t0" "$(cpu $pid)" "$seconds")
  f1=$(grep -o '"frame":[0-9]*' <<<"$line" | cut -d: -f2)
  ask '{"cmd":"quit"}' || true
  wait $pid 2>/dev/null || true
  local drawn
  # The window's own count at exit: frames drawn of those run, and the share of it each redrew.
  drawn=$(grep -o 'frames, [0-9]* drawn, [0-9]*%' "$data/$label.log" | tail -1 | tr -d '%,' |
    awk '{print "drawn=" $2 " redrawn_share=" $4 "%"}' || true)
  echo "window_cpu case=$label cores=$c fps=$(awk -v a="$f0" -v b="$f1" -v s="$seconds" 'BEGIN {printf "%.1f", (b - a) / s}')${drawn:+ (whole run: $drawn)}"
}

bare bare_idle
bare bare_present_60fps --present
shown='{"cmd":"wait","log":"Manually hiding loading panel","timeout":30}
{"cmd":"step","seconds":1}'
app idle_board "$shown" --offline
app bots_walking "$shown
{\"cmd\":\"wait\",\"log\":\"[BOT DICE] Bot rolled\",\"timeout\":60}"
RUN
chmod +x "$data/run.sh"
SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 540x960x24" "$data/run.sh" "$build" "$seconds" "$data"
