#!/usr/bin/env bash
# API server throughput on loopback with wrk (one thread, pinned to the other core than the
# server): /healthz as the ceiling, then auth.me, producers.list (100 producers),
# analyses.listAll (1,000 analyses) and zones.get (a 3,000-cell zone set), at 32 and 64
# connections, on SQLite and on a throwaway PostgreSQL cluster. Prints requests/s, p99 and
# the ratio to the /healthz ceiling of the same database run.
#   bench/server_wrk.sh            (build dir: $TERRALUX_BUILD_DIR, default build/)
#   DURATION=10 bench/server_wrk.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${TERRALUX_BUILD_DIR:-$root/build}"
server_bin="$build_dir/server/terralux-server"
duration="${DURATION:-5}"
command -v wrk >/dev/null || { echo "server_wrk: wrk não encontrado" >&2; exit 1; }
[ -x "$server_bin" ] || { echo "server_wrk: falta $server_bin" >&2; exit 1; }
cores="$(nproc)"
server_cpu=0
wrk_cpu=$(( cores > 1 ? 1 : 0 ))

work="$(mktemp -d /tmp/terralux-bench-XXXXXX)"
# The cluster gets a folder of its own: the database user cannot enter a root-only one.
pg_dir="$(mktemp -d /tmp/terralux-bench-pg-XXXXXX)"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  "$root/scripts/postgres" stop "$pg_dir" >/dev/null 2>&1 || true
  rm -rf "$work" "$pg_dir"
}
trap cleanup EXIT

start_server() {  # database url ("" for SQLite); sets server_pid and base
  local log="$work/server.log"
  : >"$log"
  TERRALUX_LISTEN=127.0.0.1:0 TERRALUX_DATA_DIR="$work/data-$RANDOM" TERRALUX_DATABASE_URL="$1" \
    taskset -c "$server_cpu" "$server_bin" >"$log" 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do
    base="$(grep -o 'http://127.0.0.1:[0-9]*' "$log" || true)"
    [ -n "$base" ] && return 0
    sleep 0.1
  done
  echo "server_wrk: o servidor não iniciou" >&2; cat "$log" >&2; exit 1
}

stop_server() { kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""; }

# Fills the organization and prints: token, then the query strings of the measured calls.
seed() {
  python3 - "$base" <<'PY'
import json, sys, urllib.parse, urllib.request
base = sys.argv[1]
def call(proc, data, token=None):
    req = urllib.request.Request(f"{base}/trpc/{proc}", data=json.dumps(data).encode(),
                                 headers={"content-type": "application/json",
                                          **({"authorization": f"Bearer {token}"} if token else {})})
    return json.load(urllib.request.urlopen(req))["result"]["data"]
tok = call("auth.register", {"nome": "Bench", "email": "bench@example.com", "senha": "bench-senha-1",
                             "organizacaoNome": "Bench"})["accessToken"]
producers = [call("producers.create", {"nome": f"Produtor {i:03}", "documento": "123.456.789-00"}, tok)["id"] for i in range(100)]
farm = call("farms.create", {"producerId": producers[0], "nome": "Fazenda", "uf": "GO"}, tok)["id"]
field = call("fields.create", {"farmId": farm, "nome": "Talhão"}, tok)["id"]
for i in range(1000):
    call("analyses.save", {"farmId": farm, "fieldId": field, "nome": f"Análise {i}", "safra": "2025/26",
                           "laudo": {"amostras": [{"id": "A1", "parametros": {"k": 0.2}}]}}, tok)
side = 55
feats = []
for i in range(3000):
    x, y = -55.5 + (i % side) * 0.0009123, -12.5 + (i // side) * 0.0009123
    ring = [[x, y], [x + 0.0009123, y], [x + 0.0009123, y + 0.0009123], [x, y + 0.0009123], [x, y]]
    feats.append({"type": "Feature", "properties": {"id": i + 1, "dose": 2.5},
                  "geometry": {"type": "Polygon", "coordinates": [ring]}})
zone = call("zones.create", {"fieldId": field, "nome": "Grade", "origem": "GRADE", "nZonas": 3000, "areaHa": 2500,
                             "geojson": {"type": "FeatureCollection", "features": feats}}, tok)["id"]
print(tok)
print("/trpc/zones.get?input=" + urllib.parse.quote(json.dumps({"id": zone})))
PY
}

measure() {  # label, path, connections, ceiling (requests/s or empty), token
  local out rps p99
  out="$(taskset -c "$wrk_cpu" wrk -t1 -c"$3" -d"${duration}s" --latency -H "Authorization: Bearer $5" "$base$2")"
  rps="$(awk '/Requests\/sec:/ {print $2}' <<<"$out")"
  p99="$(awk '$1 == "99%" {print $2}' <<<"$out")"
  if [ -n "$4" ]; then
    printf '%-10s %-18s c=%-3s %10s req/s  p99 %-9s %5.1f%% of /healthz\n' "$db" "$1" "$3" "$rps" "$p99" \
      "$(awk -v a="$rps" -v b="$4" 'BEGIN {print 100 * a / b}')"
  else
    printf '%-10s %-18s c=%-3s %10s req/s  p99 %-9s (ceiling)\n' "$db" "$1" "$3" "$rps" "$p99"
  fi
  last_rps="$rps"
}

run_all() {
  local tok zone_path
  { read -r tok; read -r zone_path; } < <(seed)
  for c in 32 64; do
    measure /healthz /healthz "$c" "" "$tok"
    local ceiling="$last_rps"
    measure auth.me /trpc/auth.me "$c" "$ceiling" "$tok"
    measure producers.list /trpc/producers.list "$c" "$ceiling" "$tok"
    measure analyses.listAll /trpc/analyses.listAll "$c" "$ceiling" "$tok"
    measure zones.get "$zone_path" "$c" "$ceiling" "$tok"
  done
}

db=SQLite
start_server ""
run_all
stop_server

db=PostgreSQL
pg_port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
pg_url="$("$root/scripts/postgres" start "$pg_dir" "$pg_port")"
start_server "$pg_url"
run_all
stop_server
