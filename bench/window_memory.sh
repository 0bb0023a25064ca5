#!/usr/bin/env bash
# Resident memory of the app's window after it has run for a while (30 s by default), under
# Xvfb, beside a bare SDL window that does nothing: what our own code adds on top of SDL
# and the X and GL libraries it loads.
#   bench/window_memory.sh BUILD_DIR [SECONDS]
set -euo pipefail
build="${1:?build dir}"
seconds="${2:-30}"
command -v xvfb-run >/dev/null || { echo "window_memory: xvfb-run is missing; skipped"; exit 0; }
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

measure() { # command... -> prints the RSS in MB after $seconds
  cat >"$data/run.sh" <<RUN
#!/usr/bin/env bash
"\$@" >/dev/null 2>&1 &
pid=\$!
sleep $seconds
awk '/VmRSS/ {printf "%.1f", \$2 / 1024}' /proc/\$pid/status
kill \$pid 2>/dev/null; wait \$pid 2>/dev/null || true
RUN
  chmod +x "$data/run.sh"
  SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 540x960x24" "$data/run.sh" "$@"
}

app=$(measure "$build/src/app/ruvi" --data-dir "$data/d")
bare=$(measure "$build/bench/bare_sdl" --hold "$seconds")
echo "window_memory seconds=$seconds app_rss_mb=$app bare_sdl_rss_mb=$bare"
