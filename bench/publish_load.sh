#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Load on the publisher's side: article answers per second and the 99th
# percentile latency of nginx serving an export, against quilldex-tool serve,
# both on 127.0.0.1 with 64 connections, bounded in time and in count.
#
#   bench/publish_load.sh [BUILD_DIR]        (default: build/release)
#
# Needs wrk (Debian package wrk) and nginx (scripts/setup installs nginx).
# Environment: ARTICLES (10000), BODY_LINES (30, about 2 KB per body),
# REQUESTS (200000 per server), SECONDS_MAX (10), THREADS (2, of wrk),
# NGINX_WORKERS (auto: one per core), CONNECTIONS (64).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
tool=$(realpath "$build/bin/quilldex-tool")
articles=${ARTICLES:-10000}
body_lines=${BODY_LINES:-30}
requests=${REQUESTS:-200000}
seconds=${SECONDS_MAX:-10}
threads=${THREADS:-2}
nginx_workers=${NGINX_WORKERS:-auto}
connections=${CONNECTIONS:-64}

command -v wrk >/dev/null || { echo "wrk fehlt (sudo apt-get install wrk)" >&2; exit 2; }
nginx=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx" ] || { echo "nginx fehlt (scripts/setup)" >&2; exit 2; }
[ -x "$tool" ] || { echo "$tool fehlt (scripts/build release)" >&2; exit 2; }

work=$(mktemp -d /tmp/quilldex-bench-publish-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT


# The database: ARTICLES articles in categories of 1000, every body about
# BODY_LINES lines of HTML.
awk -v n="$articles" -v lines="$body_lines" 'BEGIN {
  body = ""
  for (i = 1; i <= lines; i++) body = body "<p>Zeile " i " eines Artikels mit etwas Text, wie ihn ein Herausgeber schreibt.</p>"
  printf "{\"info\": {\"DBName\": \"Last\", \"UpdateURL\": \"http://127.0.0.1/update.php\"}, \"stand\": \"2004-03-01T00:00:00\", \"categories\": ["
  for (id = 1; id <= n; id++) {
    if ((id - 1) % 1000 == 0) printf "%s{\"name\": \"Kategorie %d\", \"items\": [", (id > 1 ? "]}, " : ""), (id - 1) / 1000 + 1
    else printf ", "
    printf "{\"article\": {\"id\": %d, \"title\": \"Artikel %d\", \"date\": \"2004-02-01T12:00:00\", \"loaded\": true, \"body\": \"%s\"}}", id, id, body
  }
  print "]}]}"
}' > "$work/manifest.json"
"$tool" build "$work/manifest.json" "$work/Articles.db"

# A port for nginx that nobody answers on.
nginx_port=0
while [ "$nginx_port" = 0 ]; do
  candidate=$((20000 + RANDOM % 20000))
  (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null || nginx_port=$candidate
done
"$tool" export "$work/Articles.db" "$work/pub" --listen "127.0.0.1:$nginx_port" >/dev/null
mkdir -p "$work/nginx/logs" "$work/nginx/tmp"
{
  [ "$(id -u)" = 0 ] && echo "user root;"
  echo "daemon off; worker_processes $nginx_workers; pid $work/nginx/nginx.pid; error_log $work/nginx/logs/error.log;"
  echo "events { worker_connections 1024; }"
  echo "http { access_log off; sendfile on; client_body_temp_path $work/nginx/tmp/body; proxy_temp_path $work/nginx/tmp/proxy;"
  echo "  fastcgi_temp_path $work/nginx/tmp/fastcgi; uwsgi_temp_path $work/nginx/tmp/uwsgi; scgi_temp_path $work/nginx/tmp/scgi;"
  echo "  include $work/pub/nginx.conf; }"
} > "$work/nginx/nginx.conf"
"$nginx" -p "$work/nginx/" -c "$work/nginx/nginx.conf" -e "$work/nginx/logs/error.log" &
pids+=($!)

coproc SERVE { exec "$tool" serve "$work/Articles.db" --port 0 2>/dev/null; }
pids+=("$SERVE_PID")
read -r serve_port <&"${SERVE[0]}"

for port in "$nginx_port" "$serve_port"; do
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
  done
done

# wrk's summary: requests per second and the 99th percentile latency. wrk
# counts answered requests only; both servers close a connection after 1000
# requests, so a connection that waits for a free worker shows in the latency.
measure() {
  local label=$1 port=$2 out rate p99 total errors
  out=$(wrk --threads "$threads" --connections "$connections" --duration "${seconds}s" --timeout 5s --latency \
        --script bench/publish_load.lua "http://127.0.0.1:$port/update.php" -- "$articles" $((requests / threads)))
  rate=$(awk '/^Requests\/sec:/ { print $2 }' <<<"$out")
  p99=$(awk '$1 == "99%" { print $2 }' <<<"$out")
  total=$(awk '/requests in/ { print $1 }' <<<"$out")
  errors=$(awk '/Non-2xx|Socket errors/ { print }' <<<"$out")
  printf '%-28s %12s %10s %10s  %s\n' "$label" "$rate" "$p99" "$total" "$errors"
}

printf 'Artikelantworten: %d Artikel, %d Verbindungen, höchstens %d s und %d Anfragen je Server\n' \
  "$articles" "$connections" "$seconds" "$requests"
printf '%-28s %12s %10s %10s\n' "Server" "Antworten/s" "p99" "Anfragen"
measure "nginx über den Export" "$nginx_port"
measure "quilldex-tool serve" "$serve_port"
