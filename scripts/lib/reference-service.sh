# Sourced by scripts/run and scripts/screenshot: the reference job service on
# the product's compiled-in host, started only when nothing answers there yet.

# Starts the service on $1 when needed; service_pid is empty when it was
# already running (and then it is left alone).
ensure_reference_service() {
  service_pid=
  [ -f server/ws/sJobSMS.php ] || return 0
  scripts/service --check "$1" && return 0
  # The server's messages go to a file, out of the terminal (it logs no
  # request lines: those would hold the phone numbers searched).
  mkdir -p data
  # Several workers, so that two clients searching at once do not wait for
  # each other.
  PHP_CLI_SERVER_WORKERS=${PHP_CLI_SERVER_WORKERS:-4} scripts/service "$1" 2>>data/service.log &
  service_pid=$!
  if ! scripts/service --wait "$1"; then
    cat data/service.log >&2
    return 1
  fi
  echo "reference service on $1 (log: data/service.log)" >&2
}

# Stops the service if ensure_reference_service started it.
stop_reference_service() {
  if [ -n "${service_pid:-}" ]; then
    kill "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
  fi
}
