# Sourced by scripts/windows-check and bench/wine-startup: a fresh Wine
# prefix on a virtual X server of its own, so that nothing of the
# developer's own prefix or display takes part.

# wine_session_start FOLDER: the prefix in FOLDER/prefix, Xvfb on a free
# display (DISPLAY is set), wineboot done. wine_session_end undoes it.
wine_session_start() {
  local folder=$1
  export WINEPREFIX=$folder/prefix WINEARCH=win64 WINEDEBUG=-all
  # No Mono or Gecko: their download prompts cannot be answered offline.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  # Xvfb picks a free display number and writes it to fd 3.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$folder/display" 2>"$folder/xvfb.log" &
  wine_xvfb=$!
  local i
  for ((i = 0; i < 100; i++)); do
    [ -s "$folder/display" ] && break
    sleep 0.1
  done
  if [ ! -s "$folder/display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$folder/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=:$(cat "$folder/display")
  wineboot -i >/dev/null 2>&1
  wineserver -w
  # Wine's own fonts (fonts-wine: Tahoma, Marlett, Wingdings...) into the
  # prefix's Fonts folder. Debian 12's Wine 8.0 never opens its data folder's
  # fonts (strace shows no access to it): without this, GDI knows no Tahoma,
  # "MS Shell Dlg" has nothing to stand for, and Qt draws every text of the
  # window in a serif fallback. A Windows machine has them in that folder.
  cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
}

wine_session_end() {
  wineserver -k 2>/dev/null || true
  if [ -n "${wine_xvfb:-}" ]; then
    kill "$wine_xvfb" 2>/dev/null || true
    wait "$wine_xvfb" 2>/dev/null || true
    wine_xvfb=
  fi
}

# wine_window_ms TITLE COMMAND...: starts COMMAND under Wine, waits (at most
# two minutes) for a window titled TITLE to show, and prints the
# milliseconds from the start to then; the program is left running.
# Returns 1 when no such window showed.
wine_window_ms() {
  local title=$1 begin window
  shift
  begin=$(date +%s%N)
  wine "$@" >/dev/null 2>&1 &
  # Asked every 50 ms: xdotool's own --sync waits half a second between
  # looks, too coarse to time a start by.
  local deadline=$((begin + 120000000000))
  while [ "$(date +%s%N)" -lt "$deadline" ]; do
    window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | sed -n 1p) || true
    if [ -n "$window" ]; then
      echo $((($(date +%s%N) - begin) / 1000000))
      return 0
    fi
    sleep 0.05
  done
  return 1
}
