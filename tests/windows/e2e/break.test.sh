# Ctrl-C on page 2 in Wine's console: "*Break*" after the typed text, the wait
# for a key, the data file kept, the configuration file untouched, status 130.
# (A terminal's Ctrl-C reaches the program as the console's Ctrl-C event; a
# real Ctrl-Break event cannot be made here: the key table tests take it.)
source "$(dirname "$0")/lib.sh"

echo 'old' > TAV.CFG
start_pane 80 25 "$RUN; echo \$? > status"
wait_text "File name #1 ?" "$FIRST_WAIT"
for _ in $(seq "${FIXTURE_PAGE_PROMPTS[0]}"); do keys Enter; done
wait_text "Path to DOOR.SYS ?"
[[ -s TAV.DAT ]] || fail "TAV.DAT missing on page 2"
typed 'c:\door'
wait_text 'c:\door'
keys C-c
wait_text "Hit any key to return to system"
[[ "$(row_text 5)" == "    Path to DOOR.SYS ? c:\\door*Break*" ]] || fail "break row: [$(row_text 5)]"
[[ "$(row_text 6)" == "Hit any key to return to system" ]] || fail "prompt row: [$(row_text 6)]"
# That it does not end by itself can only be watched for a while: from outside
# Wine its short wait after the prompt looks like its wait for a key. (The
# terminal's twin of this script waits for the wait for a key itself.)
sleep 0.5
[[ ! -e status ]] || fail "ended before a key was pressed"
press_until_ended status
[[ "$(cat status)" == 130 ]] || fail "status $(cat status)"
[[ "$(tr -cd '\n' < TAV.DAT | wc -c)" == "$(fixture_lines TAV.DAT)" ]] || fail "TAV.DAT does not hold all its lines"
[[ "$(cat TAV.CFG)" == old ]] || fail "TAV.CFG was touched"
echo PASS
