# Sourced by the scripts that drive the program through real X events on a
# virtual display (tools/e2e.sh, tools/screenshot.sh). The script defines
# fail MESSAGE, and sets velk to the program's process id before it waits
# for the program's windows.

# Waits until a window whose title matches the regular expression $1 is
# mapped; prints its id. Fails when the program ends first.
wait_window() {
  local id
  for _ in $(seq 150); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    kill -0 "$velk" 2>/dev/null || fail "the program ended while waiting for \"$1\""
    sleep 0.1
  done
  fail "no window \"$1\" appeared"
}

# Waits until window $1 is gone.
wait_gone() {
  for _ in $(seq 100); do
    xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
    xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable' || return 0
    sleep 0.1
  done
  fail "window $1 stayed open"
}

# Puts the pointer over a window and gives it the keyboard; there is no
# window manager to do it.
take_keyboard() {
  local X Y WIDTH HEIGHT WINDOW SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  sleep 0.2
}

# open_game EXE: answers start-up's file dialog with EXE and the question
# about the archive with its default (No, the archive stays); prints the id
# of the main window.
open_game() {
  local dialog question
  dialog=$(wait_window "^Please show me the Carma2 directory$")
  take_keyboard "$dialog"
  xdotool type --delay 5 "$1"
  xdotool key Return
  question=$(wait_window "^Setting up$")
  take_keyboard "$question"
  xdotool key Return
  wait_gone "$question"
  wait_window "^VELK - The Twat Manager$"
}
