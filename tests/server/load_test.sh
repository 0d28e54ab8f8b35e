#!/usr/bin/env bash
# Load on fotarium-server over loopback with wrk: the server information, a page of the
# newest albums and one full-size image, each for SECONDS with CONNECTIONS connections.
# Fails on any non-2xx answer or socket error (connect, read, write, time-out) and when
# the server's resident memory grows by more than MAX_GROWTH_MB over the run (measured
# after a warm-up that starts every worker thread). Speed is reported, never judged.
# A machine without wrk skips (exit 77).
# Under the sanitizers (FOTARIUM_SANITIZED=1, set by scripts/sanitize-test) the server is many
# times slower and keeps freed memory in quarantine: time-outs and memory growth are then only
# reported; wrong answers, a sanitizer report and an unclean exit still fail.
#
# load_test.sh SERVER_BINARY [SECONDS] [CONNECTIONS] [MAX_GROWTH_MB]
set -uo pipefail
server_bin=$1
seconds=${2:-30}
connections=${3:-64}
max_growth_mb=${4:-48}
skip=77
sanitized=${FOTARIUM_SANITIZED:-0}

if ! command -v wrk >/dev/null; then
  echo "SKIPPED: wrk is not installed (Debian: apt-get install wrk)"
  exit $skip
fi

work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$server_bin" --port 0 --data "$work/data" >"$work/stdout" 2>"$work/stderr" &
server_pid=$!
port=
for _ in $(seq 200); do
  port=$(sed -n 's|^fotarium-server listening on http://127.0.0.1:\([0-9]*\)$|\1|p' "$work/stdout")
  [ -n "$port" ] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "FAILED: the server did not start"; cat "$work/stderr"; exit 1
fi
base=http://127.0.0.1:$port

rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$server_pid/status"; }

# One POST over bash's /dev/tcp; prints the answer body.
post() {
  exec 3<>"/dev/tcp/127.0.0.1/$port"
  printf 'POST %s HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: %d\r\nConnection: close\r\n\r\n%s' \
    "$1" "${#2}" "$2" >&3
  sed '1,/^\r$/d' <&3
  exec 3<&-
}

# The first banner album of the server information names a real album; its first page
# is drawn once here, so the run measures serving, not drawing.
cover=$(post /ServerInfo '{}' | grep -o '"coverUrl":"/[0-9]*/[0-9]*/cover.jpg"' | head -n 1 | cut -d'"' -f4)
if [ -z "$cover" ]; then
  echo "FAILED: /ServerInfo names no album"; exit 1
fi
image=/img/big${cover%/cover.jpg}/001.jpg

write_post_script() { # FILE BODY
  cat >"$1" <<LUA
wrk.method = "POST"
wrk.body = '$2'
wrk.headers["Content-Type"] = "application/json"
LUA
}
write_post_script "$work/server_info.lua" '{}'
write_post_script "$work/paged_list.lua" '{"startIndex": 0, "requestCount": 54}'
echo 'wrk.method = "GET"' >"$work/image.lua"

# Warm-up on every case: the worker threads start and fill their database connections'
# caches, the image is drawn. Growth after this is what the run itself keeps.
wrk -t2 -c"$connections" -d3s -s "$work/server_info.lua" "$base/ServerInfo" >/dev/null
wrk -t2 -c"$connections" -d3s -s "$work/paged_list.lua" "$base/MostNewImage" >/dev/null
wrk -t2 -c"$connections" -d3s -s "$work/image.lua" "$base$image" >/dev/null
rss_start=$(rss_kb)
echo "server RSS after warm-up: $((rss_start / 1024)) MiB"

status=0
printf '%-28s %10s %10s %9s %8s %8s %9s\n' case requests req/s "p99" non-2xx socket RSS_MiB
run() { # NAME PATH SCRIPT
  local out="$work/$1.out"
  wrk -t2 -c"$connections" -d"${seconds}s" --latency -s "$3" "$base$2" >"$out" 2>&1
  local requests non2xx socket rate p99
  requests=$(awk '/requests in/ {print $1}' "$out")
  rate=$(awk '/^Requests\/sec:/ {print $2}' "$out")
  p99=$(awk '$1 == "99%" {print $2}' "$out")
  non2xx=$(awk '/Non-2xx or 3xx responses:/ {print $NF}' "$out")
  socket=$(sed -n 's/.*Socket errors: connect \([0-9]*\), read \([0-9]*\), write \([0-9]*\), timeout \([0-9]*\).*/\1 \2 \3 \4/p' "$out" \
           | awk '{print $1 + $2 + $3 + $4}')
  printf '%-28s %10s %10s %9s %8s %8s %9s\n' "$1 ($2)" "${requests:-?}" "${rate:-?}" "${p99:-?}" \
    "${non2xx:-0}" "${socket:-0}" "$(($(rss_kb) / 1024))"
  if [ "$sanitized" = 1 ] && [ "${socket:-0}" -ne 0 ]; then
    echo "(sanitized build: ${socket} socket errors or time-outs reported, not judged)"; socket=0
  fi
  if [ -z "$requests" ] || [ "$requests" -eq 0 ] || [ "${non2xx:-0}" -ne 0 ] || [ "${socket:-0}" -ne 0 ]; then
    echo "FAILED: $1"; cat "$out"; status=1
  fi
}
run server-info /ServerInfo "$work/server_info.lua"
run paged-list /MostNewImage "$work/paged_list.lua"
run image "$image" "$work/image.lua"

rss_end=$(rss_kb)
growth_mb=$(( (rss_end - rss_start) / 1024 ))
echo "server RSS: $((rss_start / 1024)) MiB after warm-up, $((rss_end / 1024)) MiB after the run (growth ${growth_mb} MiB, allowed ${max_growth_mb} MiB)"
if [ "$sanitized" = 1 ]; then
  echo "(sanitized build: memory growth reported, not judged)"
elif [ "$growth_mb" -gt "$max_growth_mb" ]; then
  echo "FAILED: resident memory grew by ${growth_mb} MiB"; status=1
fi

# Still answering, and it stops cleanly.
if ! post /ServerInfo '{}' | grep -q '"image_server_list"'; then
  echo "FAILED: no answer after the load"; status=1
fi
kill -TERM "$server_pid"
wait "$server_pid"
code=$?
server_pid=
if [ $code -ne 0 ]; then
  echo "FAILED: the server exited with $code"; status=1
fi
exit $status
