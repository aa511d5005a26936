#!/usr/bin/env bash
# Takes the README's pictures from a real run: page 1 with a few answers typed,
# and the closing screen. The program runs in a private tmux server at 80x25;
# each capture (with its colours) goes through aha to HTML and headless
# Chromium to PNG. Needs tmux, aha, chromium and a monospaced font with the
# PC glyphs (Debian: tmux aha chromium fonts-dejavu-core).
#
#   doc/make-pictures.sh [path/to/tavconfig]     writes doc/page1.png, doc/closing.png
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
tav=$(readlink -f "${1:-$here/../build/src/tavconfig}")
[[ -x "$tav" ]] || { echo "no program at $tav (build it first)" >&2; exit 1; }
for tool in tmux aha chromium; do
    command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
socket="tav-pictures-$$"
cleanup() { tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

tm() { tmux -L "$socket" "$@"; }
screen_text() { tm capture-pane -p -t t; }
wait_text() {  # wait_text <fixed text>: until the pane shows it, at most 10 s
    local deadline=$((SECONDS + 10))
    until screen_text | grep -qF -- "$1"; do
        ((SECONDS < deadline)) || { screen_text >&2; echo "timed out waiting for: $1" >&2; exit 1; }
        sleep 0.05
    done
}
answer() {  # answer <prompt as shown> <text>: waits for the prompt, types, Enter
    wait_text "$1?"
    tm send-keys -t t -l "$2"
    tm send-keys -t t Enter
}

# capture-pane leaves out the blank cells at a row's end; both pages and the
# closing screen are cleared to blue first, so the page background stands in.
# Cell size of the picture: the page is 80 columns of 1ch by 25 rows of 20px,
# with a blue border of 8px, as a PC screen's overscan would show it.
font_px=16
row_px=20
border_px=8
width=$((80 * font_px * 603 / 1000 + 2 * border_px + 2))  # DejaVu Sans Mono: 0.602 em a cell
height=$((25 * row_px + 2 * border_px))

to_png() {  # to_png <capture file> <png>
    {
        cat <<HTML
<!doctype html><html><head><meta charset="utf-8"><style>
html, body { margin: 0; background: #0000aa; }
pre { margin: 0; padding: ${border_px}px; font: ${font_px}px/${row_px}px "DejaVu Sans Mono", monospace;
      color: #aaaaaa; background: #0000aa; white-space: pre; }
</style></head><body><pre>
HTML
        aha --no-header < "$1"
        echo '</pre></body></html>'
    } > "$work/page.html"
    chromium --headless --no-sandbox --disable-gpu --hide-scrollbars \
        --window-size="$width,$height" --screenshot="$2" "file://$work/page.html" 2>/dev/null
}

# Exact PC colours (COLORTERM), UTF-8 glyphs, no status line: the pane is the screen.
tm -f /dev/null new-session -d -s t -x 80 -y 25 -c "$work" \
    "env LANG=C.UTF-8 LC_ALL=C.UTF-8 COLORTERM=truecolor '$tav'; sleep 600"
tm set-option -g status off >/dev/null
tm resize-window -t t -x 80 -y 25 >/dev/null 2>&1 || true

answer 'File name #1 ' games.zip
answer 'File description ' 'Fun games'
answer 'File #1 path ' 'c:\files'
answer 'File name #2 ' docs.zip
answer 'File description ' 'Manuals and guides'
answer 'File #2 path ' 'c:\files\docs'
answer 'File name #3' tools.zip
answer 'File description ' 'Sysop utilities'
answer 'File #3 path ' 'c:\files'
answer 'Upgrade to what security level ' 'no change'
answer 'Com Port for DSZ ' Com1
answer 'Path to USERINFO.DAT ' 'c:\bbs'
# The last answer is typed but not yet entered, so page 1 is still up.
wait_text 'Path to Activity log ?'
tm send-keys -t t -l 'c:\bbs\activity.log'
wait_text 'activity.log'
tm capture-pane -p -e -t t > "$work/page1.ans"
tm send-keys -t t Enter

answer 'Path to DOOR.SYS ' 'c:\bbs'
answer 'Name of BBS ' 'The Kel BBS'
answer "SysOp's First name " Jo
answer "SysOp's Last name " Smith
# The closing screen stays for about 3 seconds.
wait_text 'From the Kel System'
tm capture-pane -p -e -t t > "$work/closing.ans"

to_png "$work/page1.ans" "$here/page1.png"
to_png "$work/closing.ans" "$here/closing.png"
echo "wrote $here/page1.png and $here/closing.png (${width}x${height})"
