# A whole run in a real xterm on a virtual X display, typed with xdotool as a
# sysop would type; what xterm shows is read back by replaying its log of the
# program's output through the test emulator. Page 1 blue in every cell, an
# edited answer, keypad Enter, and the end with nothing stray on the shell's line.
source "$(dirname "$0")/lib.sh"
REPLAY=$(readlink -f "$4")

have_tool Xvfb xterm xdotool || { echo "SKIP: no Xvfb, xterm or xdotool here"; exit 0; }

XVFB_PID=
XTERM_PID=
display_number=
stop_x() {
    [[ -n "$XTERM_PID" ]] && kill "$XTERM_PID" 2>/dev/null
    [[ -n "$XVFB_PID" ]] && kill "$XVFB_PID" 2>/dev/null
    cleanup
}
trap stop_x EXIT

for n in $(seq 90 140); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    display_number=$n
    break
done
[[ -n "$display_number" ]] || fail "no free X display number"
Xvfb ":$display_number" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
export DISPLAY=":$display_number"
wait_for 10 "[[ -e /tmp/.X11-unix/X$display_number ]]"

LANG=C.UTF-8 LC_ALL=C.UTF-8 xterm -u8 -geometry 80x25 -l -lf "$WORK/xterm.log" \
    -e sh -c "cd '$WORK' && COLORTERM= '$TAV'; echo \$? > status; echo status=done; sleep 60" &
XTERM_PID=$!

shows() { "$REPLAY" "$WORK/xterm.log" 25 80 44 24; }
wait_shows() {  # wait_shows <fixed text>
    wait_for 20 "[[ -s '$WORK/xterm.log' ]] && shows | grep -qF -- '$1'"
}

wait_shows "File name #1 ?"
# Every cell of rows 1-24 blue; the title in its place.
shows | grep -qx "other background: 0" || { shows >&2; fail "page 1 is not blue in every cell"; }
[[ "$(shows | sed -n 2p)" == "$(printf '%32s' '')TAV Configuration" ]] || fail "title row"

window=$(xdotool search --sync --onlyvisible --class xterm | head -1)
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"

# Alt-1 beeps (xterm asked to send Alt as Esc before the key) instead of
# entering a Latin-1 character. An edit: abx, Backspace, c; then every other
# answer; the last by keypad Enter.
xdotool key alt+1
xdotool type --delay 30 "abx"
xdotool key BackSpace
xdotool type --delay 30 "c"
wait_shows "File name #1 ? abc"
shows | grep -qx " *File name #1 ? abc" || { shows >&2; fail "Alt-1 entered something"; }
xdotool key Return
wait_shows "File description ?"
for i in $(seq 2 $((${#FIXTURE_PROMPTS[@]} - 1))); do
    xdotool type --delay 20 "a$i"
    xdotool key Return
done
xdotool type --delay 20 "last"
xdotool key KP_Enter
wait_file status 30
[[ "$(cat status)" == 0 ]] || fail "status $(cat status)"
[[ "$(head -1 TAV.DAT | tr -d '\r')" == ABC ]] || fail "TAV.DAT line 1: [$(head -1 TAV.DAT)]"
[[ "$(tail -n 1 TAV.CFG | tr -d '\r')" == last ]] || fail "TAV.CFG's last line: [$(tail -n 1 TAV.CFG)]"

# The end: the last screen blank and the shell's line holding only what the
# shell wrote, in the terminal's own colours; the modes given back.
wait_shows "status=done"
[[ "$(shows | grep -c .)" == 2 ]] || { shows >&2; fail "something stray on the screen at the end"; }
shows | grep -qx "status=done" || { shows >&2; fail "the shell's line is not clean"; }
log=$(cat -v "$WORK/xterm.log")
for mode in '^[[?1036h' '^[[?1036r' '^[=' '^[>' '^[]112^G'; do
    [[ "$log" == *"$mode"* ]] || fail "the log lacks $mode"
done

# xterm with its sun function keys and modifyOtherKeys 2: Home, End, Insert
# and Delete come as CSI n z, Ctrl-letters as CSI 27;5;c ~; Ctrl-C still
# breaks off.
kill "$XTERM_PID" 2>/dev/null || true
wait "$XTERM_PID" 2>/dev/null || true
rm -f status TAV.DAT TAV.CFG "$WORK/xterm.log"
LANG=C.UTF-8 LC_ALL=C.UTF-8 xterm -u8 -sf -xrm 'XTerm*modifyOtherKeys: 2' -geometry 80x25 \
    -l -lf "$WORK/xterm.log" \
    -e sh -c "cd '$WORK' && COLORTERM= '$TAV'; echo \$? > status; echo status=done; sleep 60" &
XTERM_PID=$!
wait_shows "File name #1 ?"
window=$(xdotool search --sync --onlyvisible --class xterm | head -1)
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
xdotool type --delay 30 "abcd"
xdotool key Home Insert
xdotool type --delay 30 "x"
xdotool key End BackSpace Home Delete
wait_shows "File name #1 ? abc"
shows | grep -qx " *File name #1 ? abc" || { shows >&2; fail "sun keys: [$(shows | sed -n 5p)]"; }
xdotool key ctrl+c
wait_shows "File name #1 ? abc*Break*"
wait_shows "Hit any key to return to system"
xdotool key space
wait_file status 20
[[ "$(cat status)" == 130 ]] || fail "Ctrl-C under modifyOtherKeys ended with status $(cat status)"
