# Ctrl-End in a real rxvt-unicode on a virtual X display, typed with xdotool:
# it deletes to the end of the answer, as its description's clear-to-end key
# and the built-in rxvt form both say. The door file holds what was left.
source "$(dirname "$0")/lib.sh"

have_tool Xvfb urxvt xdotool || { echo "SKIP: no Xvfb, urxvt or xdotool here"; exit 0; }

XVFB_PID=
URXVT_PID=
stop_x() {
    [[ -n "$URXVT_PID" ]] && kill "$URXVT_PID" 2>/dev/null
    [[ -n "$XVFB_PID" ]] && kill "$XVFB_PID" 2>/dev/null
    cleanup
}
trap stop_x EXIT

display_number=
for n in $(seq 141 190); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    display_number=$n
    break
done
[[ -n "$display_number" ]] || fail "no free X display number"
Xvfb ":$display_number" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
export DISPLAY=":$display_number"
wait_for 10 "[[ -e /tmp/.X11-unix/X$display_number ]]"

LANG=C.UTF-8 LC_ALL=C.UTF-8 urxvt -geometry 80x25 -tn rxvt-unicode \
    -e sh -c "cd '$WORK' && '$TAV'; echo \$? > status; sleep 60" &
URXVT_PID=$!

# The program is ready for keys once its terminal is in raw mode.
program_raw() {
    local shell pid= tty
    for shell in $(pgrep -P "$URXVT_PID"); do
        for pid in $(pgrep -P "$shell"); do
            [[ "$(readlink "/proc/$pid/exe")" == "$TAV" ]] && break 2
        done
        pid=
    done
    [[ -n $pid ]] || return 1
    tty=$(readlink "/proc/$pid/fd/0")
    [[ " $(stty -a < "$tty" | tr ';\n' '  ') " == *" -icanon "* ]]
}
wait_for 20 program_raw

window=$(xdotool search --sync --onlyvisible --class urxvt | head -1)
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
xdotool type --delay 30 "abcdef"
xdotool key Home Right Right ctrl+End
xdotool type --delay 30 "z"
xdotool key Return
for i in $(seq 2 "${#FIXTURE_PROMPTS[@]}"); do
    xdotool type --delay 20 "a$i"
    xdotool key Return
done
wait_file status 30
[[ "$(cat status)" == 0 ]] || fail "status $(cat status)"
[[ "$(head -1 TAV.DAT | tr -d '\r')" == ABZ ]] || fail "Ctrl-End in urxvt: TAV.DAT line 1 reads [$(head -1 TAV.DAT)]"
echo PASS
