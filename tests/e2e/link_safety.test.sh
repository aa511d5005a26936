# A link or a second name planted under a door name by another user cannot
# make a run as root overwrite root's files: run as root, with the `nobody`
# account as the other user (who may also own the door directory). A refused
# door file is "Path/File access error" before anything is written, the file
# behind it untouched, and one line on standard error says why; a link the
# sysop made is followed, the file it points to replaced and the link left a
# link.
source "$(dirname "$0")/lib.sh"

if [[ $(id -u) != 0 ]] || ! id nobody >/dev/null 2>&1; then
    echo "SKIP: needs root and the nobody account"
    echo PASS
    exit 0
fi
chmod 755 "$WORK"  # the other user must reach the door directories
as_nobody() { setpriv --reuid=nobody --regid="$(id -gn nobody)" --clear-groups -- "$@"; }

ANSWERS=$(for i in $(seq "${#FIXTURE_PROMPTS[@]}"); do printf 'answer-%s\n' "$i"; done)
printf '%s\n' "$ANSWERS" > answers
mkdir reference && (cd reference && setsid -w "$TAV" < ../answers > /dev/null 2>&1) \
    || fail "reference run failed"
VICTIM_BYTES='root:x:0:0:root:/root:/bin/bash\n'

# name | directory: owner:group mode | what is planted under TAV.DAT, and by whom | refused?
ROWS=(
    "other user's link, directory writable by the other user|root:$(id -gn nobody) 775|symlink nobody|refused"
    "root's link there|root:$(id -gn nobody) 775|symlink root|followed"
    "other user's link, sticky world-writable directory|root:root 1777|symlink nobody|refused"
    "the directory owner's own link in their directory|nobody:$(id -gn nobody) 755|symlink nobody|refused"
    "the directory owner's link, directory writable by nobody else|nobody:$(id -gn nobody) 700|symlink nobody|refused"
    "second name of root's file, made by the other user|root:$(id -gn nobody) 775|hardlink nobody|refused"
    "the sysop's own link in a private directory|root:root 755|symlink root|followed"
    "root's link through the other user's link on the way|root:$(id -gn nobody) 775|via nobody|refused"
    "root's link through root's own link on the way|root:$(id -gn nobody) 775|via root|followed"
)
for row in "${ROWS[@]}"; do
    IFS='|' read -r name owner_mode planted expected <<< "$row"
    read -r owner mode <<< "$owner_mode"
    read -r kind by <<< "$planted"
    CASE=$name
    rm -rf door victims; mkdir door victims
    chown "$owner" door; chmod "$mode" door
    printf "$VICTIM_BYTES" > victims/passwd; chmod 644 victims/passwd
    maker=(); [[ $by == nobody ]] && maker=(as_nobody)
    if [[ $kind == symlink ]]; then
        "${maker[@]}" ln -s "$WORK/victims/passwd" door/TAV.DAT || fail "[$CASE] could not plant the link"
    elif [[ $kind == via ]]; then
        # Root's own link, but its way goes through a link of the maker's.
        "${maker[@]}" ln -s "$WORK/victims" door/hop || fail "[$CASE] could not plant the link on the way"
        ln -s hop/passwd door/TAV.DAT
    else
        # The kernel may keep the other user from linking a file they cannot
        # write; a second name made by root is the same name all the same.
        "${maker[@]}" ln "$WORK/victims/passwd" door/TAV.DAT 2>/dev/null \
            || ln "$WORK/victims/passwd" door/TAV.DAT || fail "[$CASE] could not plant the second name"
    fi
    status=0
    (cd door && setsid -w "$TAV" < ../answers > ../out 2> ../err) || status=$?
    if [[ $expected == refused ]]; then
        [[ $status == 1 ]] || fail "[$CASE] status $status, expected 1"
        grep -qE $'^Path/File access error in module DAVAVEDA at address [0-9A-F]{4}:[0-9A-F]{4}\r$' out \
            || { cat -A out >&2; fail "[$CASE] no access error"; }
        expect_bytes victims/passwd "$VICTIM_BYTES"
        [[ ! -e door/TAV.CFG ]] || fail "[$CASE] TAV.CFG written after TAV.DAT was refused"
        if [[ $kind == symlink ]]; then
            why="will not follow the link TAV.DAT in $WORK/door: it belongs to user $(id -u nobody), and the directory is not yours alone"
        elif [[ $kind == via ]]; then
            why="will not follow the link TAV.DAT in $WORK/door: a link on its way, hop, belongs to user $(id -u nobody), and its directory is not yours alone"
        else
            why="will not replace TAV.DAT in $WORK/door: it has another name, and others may write to its directory"
        fi
        [[ "$(cat err)" == "tavconfig: $why" ]] || fail "[$CASE] standard error [$(cat err)], expected [tavconfig: $why]"
    else
        [[ $status == 0 ]] || { cat out err >&2; fail "[$CASE] status $status, expected 0"; }
        [[ -L door/TAV.DAT ]] || fail "[$CASE] the link is no longer a link"
        cmp -s victims/passwd reference/TAV.DAT || fail "[$CASE] the file the link points to is not the new TAV.DAT"
        cmp -s door/TAV.CFG reference/TAV.CFG || fail "[$CASE] TAV.CFG is not the new one"
    fi
    left=$(find door victims -name '.*.tmp')
    [[ -z $left ]] || fail "[$CASE] temporary files left: $left"
done
echo PASS
