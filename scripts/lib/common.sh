# Sourced by the scripts: the few things several of them do.

# Loopback traffic (the reference service, the test peers) must never go
# through a proxy from the environment.
clear_proxies() {
  unset http_proxy https_proxy all_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY
  export no_proxy=127.0.0.1,localhost
}

# Runs a command as root: directly when we are root, through sudo otherwise.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  else
    sudo "$@"
  fi
}

# Builds the program alone, with the default preset; extra arguments go to
# the build tool's command line through cmake (none usually).
build_program() {
  cmake --preset default >/dev/null
  cmake --build --preset default --target smsjobs "$@"
}

# Runs the calling script (scripts/<name>, from the clone's root) again, with
# the same arguments, inside a throwaway PostgreSQL cluster: pg_virtualenv
# sets PGHOST, PGPORT, PGUSER and PGPASSWORD, and drops the cluster when the
# script ends. Returns at once when already inside.
rerun_in_pg_virtualenv() {
  [ -z "${SMSJOBS_IN_PG_VIRTUALENV:-}" ] || return 0
  export SMSJOBS_IN_PG_VIRTUALENV=1
  exec pg_virtualenv -t "$PWD/scripts/$(basename "$0")" "$@"
}
