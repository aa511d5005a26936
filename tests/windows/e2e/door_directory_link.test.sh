# The door directory reached through a link (here a Unix link, which Wine
# resolves as Windows resolves a junction), the link turned to another
# directory between the two door files: both files still go into the
# directory the run started in, and the other directory is never written.
source "$(dirname "$0")/lib.sh"

mkdir -p doors/first doors/other
ln -s doors/first door
windows() { printf 'Z:%s' "${1//\//\\\\}"; }
# cmd's cd keeps the link in the current directory's name, as a sysop's
# "cd /d C:\BBS\DOOR" keeps a junction there.
start_pane 80 25 "env WINEPREFIX=$WINEPREFIX WINEDEBUG=-all $WINE cmd /c \"cd /d $(windows "$WORK/door") && $(windows "$TAV")\"; echo \$? > status"
for i in "${!FIXTURE_PROMPTS[@]}"; do
    IFS=$'\t' read -r page row column label <<< "${FIXTURE_PROMPTS[i]}"
    wait_row "$row" "$(printf "%$((column - 1))s" '')$label?" "$FIRST_WAIT"
    if ((i == FIXTURE_PAGE_PROMPTS[0])); then
        [[ -s doors/first/TAV.DAT ]] || fail "TAV.DAT not written into the directory before page 2"
        ln -sfn doors/other door
    fi
    typed "${FIXTURE_ANSWERS[i]}"
    keys Enter
done
wait_file status "$FIRST_WAIT"
[[ "$(cat status)" == 0 ]] || { screen_text >&2; fail "status $(cat status)"; }
expect_bytes doors/first/TAV.DAT "$(fixture_file example TAV.DAT)"
expect_bytes doors/first/TAV.CFG "$(fixture_file example TAV.CFG)"
[[ -z "$(ls -A doors/other)" ]] || fail "written into the other directory: $(ls -A doors/other)"
[[ "$(ls -A doors/first | sort | tr '\n' ' ')" == "TAV.CFG TAV.DAT " ]] || fail "beside the door files: $(ls -A doors/first)"
echo PASS
