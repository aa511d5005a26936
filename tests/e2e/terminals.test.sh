# Terminals as their descriptions say they are: one that cannot place the
# cursor is refused untouched; one that does not erase in colour (tmux under
# TERM=screen, GNU screen itself) still shows every cell of page 1 blue; the
# keypad in application mode enters its keys and Enter finishes an answer.
source "$(dirname "$0")/lib.sh"
trap 'screen -S "tav-e2e-$$" -X quit >/dev/null 2>&1 || true; cleanup' EXIT

# Ends the pane's servers, so that the next run starts afresh.
end_server() {
    screen -S "tav-e2e-$$" -X quit >/dev/null 2>&1 || true
    next_server
    rm -f status err TAV.DAT TAV.CFG
}

# Every cell of rows 1-24 as tmux holds it has a blue background (SGR 44).
# capture-pane -e gives colour changes as SGR runs; -N keeps trailing blanks.
expect_blue_everywhere() {  # expect_blue_everywhere <what>
    local report
    report=$(tmux -L "$SOCKET" capture-pane -p -e -N -t t | LC_ALL=C awk '
        NR > 24 { exit }
        {
            line = $0; cells = 0
            while (length(line) > 0) {
                if (substr(line, 1, 1) == "\033") {
                    if (!match(line, /^\033\[[0-9;:]*m/)) { line = substr(line, 2); continue }
                    n = split(substr(line, 3, RLENGTH - 3), p, ";")
                    if (n == 0) bg = ""
                    for (i = 1; i <= n; i++) {
                        v = p[i]
                        if (v == "" || v == "0" || v == "49") bg = ""
                        else if (v ~ /^4[0-7]$/ || v ~ /^10[0-7]$/) bg = v
                        else if (v == "38" || v == "48") { if (v == "48") bg = p[i+2] ":" p[i+3]; i += (p[i+1] == "2") ? 4 : 2 }
                    }
                    line = substr(line, RLENGTH + 1)
                } else {
                    c = substr(line, 1, 1)
                    # one cell per character: skip UTF-8 continuation bytes
                    if (c < "\200" || c >= "\300") { cells++; if (bg != "44") bad++ }
                    line = substr(line, 2)
                }
            }
            if (cells < 80) short++
        }
        END { printf "%d %d\n", bad + 0, short + 0 }')
    [[ "$report" == "0 0" ]] || {
        tmux -L "$SOCKET" capture-pane -p -e -t t | head -5 | cat -v >&2
        fail "$1: not every cell of page 1 is blue (cells not blue, rows short: $report)"
    }
}

# TERM=dumb: refused with status 1 and a message, nothing drawn, no file.
start_pane 80 25 "TERM=dumb $TAV 2>err; echo \$? > status"
wait_file status
[[ "$(cat status)" == 1 ]] || fail "TERM=dumb ended with status $(cat status)"
grep -q '"dumb" cannot place the cursor' err || fail "TERM=dumb message: [$(cat err)]"
[[ ! -e TAV.DAT && ! -e TAV.CFG ]] || fail "TERM=dumb touched a door file"
[[ -z "$(screen_text | tr -d ' \n')" ]] || fail "TERM=dumb drew: [$(screen_text)]"
end_server

# A terminal whose cursor addressing is not the ANSI form (vt52, adm3a): refused
# the same way, naming it.
for term in vt52 adm3a; do
    start_pane 80 25 "TERM=$term $TAV 2>err; echo \$? > status"
    wait_file status
    [[ "$(cat status)" == 1 ]] || fail "TERM=$term ended with status $(cat status)"
    grep -q "\"$term\" does not place the cursor the ANSI way" err || fail "TERM=$term message: [$(cat err)]"
    [[ ! -e TAV.DAT && ! -e TAV.CFG ]] || fail "TERM=$term touched a door file"
    [[ -z "$(screen_text | tr -d ' \n')" ]] || fail "TERM=$term drew: [$(screen_text)]"
    end_server
done

# Mouse reports left on by a program before us (old form: CSI M and three
# bytes; SGR form: CSI < ... M/m) are clicks, never text in the answer.
start_pane 80 25 "printf '\033[?1000h'; TERM=xterm-256color $TAV"
wait_text "File name #1 ?"
typed 'a'
wait_text "File name #1 ? a"
tmux -L "$SOCKET" send-keys -t t -H 1b 5b 4d 20 21 21 1b 5b 4d 23 21 21
tmux -L "$SOCKET" send-keys -t t -l $'\e[<0;12;5M\e[<0;12;5m'
typed 'b'
wait_text "File name #1 ? a"
wait_for 10 '[[ "$(row_text 5)" == *"File name #1 ? ab" ]]'
end_server

# tmux with TERM=screen, whose description has no bce: page 1 blue in every cell.
start_pane 80 25 "TERM=screen COLORTERM= $TAV"
wait_text "File name #1 ?"
expect_blue_everywhere "tmux under TERM=screen"

# The keypad: its digits and operators enter their characters, its Enter
# finishes the answer.
keys KP1 KP+ KP7 KP. KP/ KP-
wait_text "File name #1 ? 1+7./-"
keys KPEnter
wait_text "File description ?"
end_server

# GNU screen itself, run in the pane, with its own TERM for the program.
if have_tool screen; then
    start_pane 80 25 "TERM=xterm-256color COLORTERM=truecolor screen -c /dev/null -S tav-e2e-$$ $TAV"
    wait_text "File name #1 ?"
    expect_blue_everywhere "GNU screen"
    keys KPEnter
    wait_text "File description ?"
    end_server
else
    echo "no GNU screen here: its part skipped"
fi
