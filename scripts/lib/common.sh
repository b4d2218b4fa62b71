# Sourced by the scripts: the few things several of them do.

# A script that stops on an error says so: one line on stderr naming the
# script, the line, the command that failed and its exit status (with the
# signal, and each stage's status for a pipeline). set -e alone ends a
# script without a word, as when a pipeline's writer dies of SIGPIPE (141).
# The trap fires wherever set -e would stop the script, and nowhere else:
# not in a condition, not under set +e, and once, not again in each
# command substitution or subshell the failure passes through (the level
# that stops the script reports it).
report_failure() {
  local status=$? stages=("${PIPESTATUS[@]}") line=$1 where signal='' i
  # (The trap's own status is not the script's: that stays the command's.
  # Returning non-zero from here upsets bash inside a function in $(...).)
  [[ $- == *e* ]] && [ "$BASH_SUBSHELL" -eq 0 ] || return 0
  where="line $line"
  if [ "${BASH_SOURCE[1]}" != "$0" ]; then
    # In a function of a sourced file: where the script called it, too.
    where="${BASH_SOURCE[1]} line $line"
    for ((i = 2; i < ${#BASH_SOURCE[@]}; i++)); do
      if [ "${BASH_SOURCE[i]}" = "$0" ]; then
        where+=" (called from line ${BASH_LINENO[i - 1]})"
        break
      fi
    done
  fi
  [ "$status" -gt 128 ] && signal=$(kill -l "$status" 2>/dev/null) && signal=" (SIG$signal)"
  [ "${#stages[@]}" -gt 1 ] && signal+="; pipeline statuses ${stages[*]}"
  last_words "$(basename "$0"): stopped at $where: ${BASH_COMMAND//$'\n'/ }: exit status $status$signal" >&2
}
set -o errtrace
trap 'report_failure "$LINENO"' ERR

# last_words LINE...: prints the lines that tell why the script stops. Under
# rerun_in_pg_virtualenv they are kept for the outer level too, which says
# them again after the PostgreSQL log pg_virtualenv prints on a failure, so
# that they stay the last lines of the run.
last_words() {
  printf '%s\n' "$@"
  if [ -n "${smsjobs_last_words:-}" ]; then
    printf '%s\n' "$@" >>"$smsjobs_last_words"
  fi
}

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
# script ends. Returns at once when already inside. On a failure
# pg_virtualenv prints the cluster's log after the script's output; the
# lines the script ended with (last_words) come again after it.
rerun_in_pg_virtualenv() {
  if [ -n "${SMSJOBS_IN_PG_VIRTUALENV:-}" ]; then
    # Inside: this script's last words go to the file the outer level reads
    # (the scripts it runs keep theirs to themselves).
    smsjobs_last_words=${SMSJOBS_LAST_WORDS:-}
    unset SMSJOBS_LAST_WORDS
    return 0
  fi
  local status=0
  smsjobs_words_file=$(mktemp)
  trap 'rm -f "$smsjobs_words_file"' EXIT
  SMSJOBS_IN_PG_VIRTUALENV=1 SMSJOBS_LAST_WORDS=$smsjobs_words_file \
    pg_virtualenv -t "$PWD/scripts/$(basename "$0")" "$@" || status=$?
  if [ "$status" -ne 0 ]; then
    if [ -s "$smsjobs_words_file" ]; then
      cat "$smsjobs_words_file"
    else
      echo "$(basename "$0"): ended with status $status inside pg_virtualenv"
    fi
  fi
  exit "$status"
}

# The folder of the Windows libraries scripts/windows-deps builds: one per
# Debian release, as each release builds from its own sources.
windows_deps_dir() {
  local codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-unknown}")
  echo "${SMSJOBS_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/smsjobs/windows-$codename}"
}
