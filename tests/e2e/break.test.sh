# Ctrl-C on page 2: "*Break*" after the typed text, the wait for a key, the
# data file kept, the configuration file untouched, status 130.
source "$(dirname "$0")/lib.sh"

echo 'old' > TAV.CFG
start_pane 80 25 "stty -g > before; $TAV; echo \$? > status; stty -g > after"
wait_text "File name #1 ?"
for _ in $(seq "${FIXTURE_PAGE_PROMPTS[0]}"); do keys Enter; done
wait_text "Path to DOOR.SYS ?"
[[ -s TAV.DAT ]] || fail "TAV.DAT missing on page 2"
typed 'c:\door'
keys C-c
wait_text "Hit any key to return to system"
[[ "$(row_text 5)" == "    Path to DOOR.SYS ? c:\\door*Break*" ]] || fail "break row: [$(row_text 5)]"
[[ "$(row_text 6)" == "Hit any key to return to system" ]] || fail "prompt row: [$(row_text 6)]"
wait_key_wait "$(program_pid)"
[[ ! -e status ]] || fail "ended before a key was pressed"
keys x
wait_file after  # written last, after the status
[[ "$(cat status)" == 130 ]] || fail "status $(cat status)"
cmp -s before after || fail "terminal settings not given back"
[[ "$(tr -cd '\n' < TAV.DAT | wc -c)" == "$(fixture_lines TAV.DAT)" ]] || fail "TAV.DAT does not hold all its lines"
[[ "$(cat TAV.CFG)" == old ]] || fail "TAV.CFG was touched"
echo PASS
