#!/usr/bin/env bash
# One system scenario by name (or "prepare" / "finish" for the session): the
# real program under Wine against the simulated mixer, checked by what the user
# sees and hears and by its exit code. Run by ctest, one at a time.
set -uo pipefail

SOURCE_DIR=${SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
BUILD_DIR=${BUILD_DIR:-$SOURCE_DIR/build/windows}
# shellcheck source=tests/system/lib.sh
source "$SOURCE_DIR/tests/system/lib.sh"
# shellcheck source=tests/system/kit.sh
source "$SOURCE_DIR/tests/system/kit.sh"

# A real-time stream that outlasts any scenario: the scenario ends it by
# closing the program once it has seen what it needs.
LIVE_STREAM_SECONDS=300

# The program fails at start: the "Init Error" box with this text, owned by
# the window being created, then "Failed to create window...", both with the
# error icon as the screen shows it, exit code 0.
expect_init_error() {  # text
    local answer
    answer=$(probe box "$(fact message.init-error.caption)" 15000)
    expect_eq "Init Error box text" "text: $1" "$(grep '^text: ' <<<"$answer")"
    expect_eq "Init Error box owner" "owner: $TITLE_TEXT" "$(grep '^owner: ' <<<"$answer")"
    expect_eq "Init Error box icon" "icon: error" "$(grep '^icon: ' <<<"$answer")"
    answer=$(probe box "$(fact message.sorry.caption)" 10000)
    expect_eq "Sorry box text" "text: $(fact message.sorry.2)" "$(grep '^text: ' <<<"$answer")"
    expect_eq "Sorry box owner" "owner: none" "$(grep '^owner: ' <<<"$answer")"
    expect_eq "Sorry box icon" "icon: error" "$(grep '^icon: ' <<<"$answer")"
    wait_program 15
    expect_eq "exit code after a failed start" 0 "$PROGRAM_EXIT"
    expect_eq "main windows left" "count: 0" "$(probe count "$TITLE_TEXT")"
}

# A whole stream on one mixer type: the panel of that type, the tone on the
# first strip throughout, every other channel bit-exact.
scenario_mixer_type() {  # type panel channels
    export MIXER_SIM_TYPE=$1 MIXER_SIM_SPEED=0 MIXER_SIM_DURATION=4
    start_with_mixer || return
    wait_state complete 30
    wait_panel "$OUT/window.png" "$2" 10
    check_panel "$OUT/window.png" "$2" "$1"
    expect_eq "channels of the input stage" "$3" "$(summary_value channels)"
    close_and_check
}

scenario_type1() {
    # The first poll answers "changed": the layout comes with the first tick.
    export MIXER_SIM_DIRTY_AT_LOAD=1
    scenario_mixer_type 1 STTEEEEE "$(fact layout.1.input-channels)"
    check_segments "buffers 0-374 tone $(strip_pair 1 0)"
}

scenario_type2() {
    scenario_mixer_type 2 STTTTEEE "$(fact layout.2.input-channels)"
    check_segments "buffers 0-374 tone $(strip_pair 2 0)"
}

scenario_type3() {
    scenario_mixer_type 3 STTTTTTT "$(fact layout.3.input-channels)"
    check_segments "buffers 0-374 tone $(strip_pair 3 0)"
}

# A type without a layout: the banner, and the audio passes through untouched
# by the tone. The simulator gives such a type an input stage of 22 channels.
scenario_type_unknown() {
    scenario_mixer_type "$(fact mixer.type-without-layout)" banner 22
    check_segments "buffers 0-374 pass-through"
}

# A click on the third button moves the tone from the first strip's pair to
# the third's from one buffer to the next, in real time.
scenario_click() {
    export MIXER_SIM_TYPE=2 MIXER_SIM_SPEED=1 MIXER_SIM_DURATION=$LIVE_STREAM_SECONDS
    start_with_mixer || return
    wait_buffers 40 20 || return
    click "$(slot_center_x 2)" "$SLOT_CENTER_Y"
    wait_tone "$(strip_pair 2 2)" 10 || return
    wait_panel "$OUT/window.png" TTSTTEEE 10
    check_panel "$OUT/window.png" TTSTTEEE 2
    close_and_check
    expect_eq "violations" 0 "$(summary_value violations)"
    local segments first clicked
    first=$(strip_pair 2 0)
    clicked=$(strip_pair 2 2)
    segments=$(summary_lines segment)
    expect_match "tone on $first then, from the next buffer on, on $clicked up to the last buffer" \
        "^buffers 0-([0-9]+) tone $first"$'\n'"buffers ([0-9]+)-$(last_buffer) tone $clicked\$" "$segments"
    if [[ $segments =~ ^buffers\ 0-([0-9]+).*$'\n'buffers\ ([0-9]+)- ]]; then
        expect_eq "the second segment starts right after the first" $((BASH_REMATCH[1] + 1)) "${BASH_REMATCH[2]}"
    fi
}

# The number of the last buffer the simulator checked.
last_buffer() {
    local checked
    checked=$(summary_value buffers-checked)
    [[ $checked =~ ^[0-9]+$ ]] && echo $((checked - 1))
}

# --- the keyboard and the accessible tree ------------------------------------

# Keys as the user types them into the main window: the window brought to the
# front and given the keyboard focus (no window manager here to activate it).
press() {  # xdotool key names...
    probe activate "$TITLE_TEXT" >/dev/null
    xdotool windowfocus --sync "$(window_id)" key --delay 50 "$@"
}

# The probe's reading of the tree, as a screen reader reads it from another process.
read_tree() {  # file
    probe tree "$TITLE_TEXT" >"$1"
}

tree_line() {  # file child-id: that child's line without its number
    sed -n "s/^child $2: //p" "$1"
}

# The children a screen reader hears as checked radio buttons (STATE_SYSTEM_CHECKED, 0x10).
checked_strips() {  # file
    local id state
    sed -n 's/^child \([0-9]*\): role 45 state \(0x[0-9a-f]*\) .*/\1 \2/p' "$1" | while read -r id state; do
        if ((state & 0x10)); then echo "$id"; fi
    done | paste -sd' ' -
}

# The window given the keyboard focus, as the user gives it (see press), without a key.
focus_window() {
    probe activate "$TITLE_TEXT" >/dev/null
    xdotool windowfocus --sync "$(window_id)"
}

# A strip's states as the probe prints them: focusable and selectable, and the
# playing strip checked and selected, and focused while the window has the focus.
STATE_STRIP=0x300000
STATE_PLAYING=0x300012
STATE_PLAYING_FOCUSED=0x300016
STATE_CLIENT=0x100000

# The pairs of the tone's segments in order, and whether each starts right after the one before.
segment_route() {
    summary_lines segment | awk '
        { split($2, span, "-"); if (NR > 1 && span[1] != last + 1) gap = gap " before " $4
          last = span[2]; route = route (NR > 1 ? " " : "") $4 }
        END { print route (gap ? " gaps:" gap : "") }'
}

# Left and Right step through the strips without wrapping, Home and End go to
# the ends; each key moves the tone with the next buffer, as a click does.
scenario_keys() {
    export MIXER_SIM_TYPE=2 MIXER_SIM_SPEED=1 MIXER_SIM_DURATION=$LIVE_STREAM_SECONDS
    start_with_mixer || return
    wait_buffers 40 20 || return
    press Left
    press Right && wait_tone "$(strip_pair 2 1)" 10 || return
    press Right && wait_tone "$(strip_pair 2 2)" 10 || return
    read_tree "$OUT/tree.txt"
    expect_eq "checked after Right, Right" 3 "$(checked_strips "$OUT/tree.txt")"
    wait_panel "$OUT/window.png" TTSTTEEE 10
    check_panel "$OUT/window.png" TTSTTEEE 2
    press End && wait_tone "$(strip_pair 2 4)" 10 || return
    press Right Left && wait_tone "$(strip_pair 2 3)" 10 || return
    press Home && wait_tone "$(strip_pair 2 0)" 10 || return
    close_and_check
    expect_eq "violations" 0 "$(summary_value violations)"
    expect_eq "where the tone sat, each segment right after the one before" "$(strip_route 2 0 1 2 4 3 0)" \
        "$(segment_route)"
}

# The digits on the top row and on the keypad pick their strip; one beyond the
# strip count does nothing.
scenario_digit_keys() {
    export MIXER_SIM_TYPE=2 MIXER_SIM_SPEED=1 MIXER_SIM_DURATION=$LIVE_STREAM_SECONDS
    start_with_mixer || return
    wait_buffers 40 20 || return
    press 5 && wait_tone "$(strip_pair 2 4)" 10 || return
    read_tree "$OUT/tree.txt"
    expect_eq "checked after 5" 5 "$(checked_strips "$OUT/tree.txt")"
    press KP_2 && wait_tone "$(strip_pair 2 1)" 10 || return
    press 8 6 3 && wait_tone "$(strip_pair 2 2)" 10 || return
    close_and_check
    expect_eq "violations" 0 "$(summary_value violations)"
    expect_eq "where the tone sat: 8 and 6 beyond the five strips moved nothing" "$(strip_route 2 0 4 1 2)" \
        "$(segment_route)"
}

# What a screen reader reads, with the window focused: the list of strips as
# radio buttons, each at its button on the screen, the playing one focused and
# checked, and the status line; the default action of a strip moves the tone,
# that of the status line is refused.
scenario_default_action() {
    export MIXER_SIM_TYPE=2 MIXER_SIM_SPEED=1 MIXER_SIM_DURATION=$LIVE_STREAM_SECONDS
    start_with_mixer || return
    wait_buffers 40 20 || return
    focus_window
    read_tree "$OUT/tree.txt"
    local origin
    origin=$(sed -n 's/^origin: //p' "$OUT/tree.txt")
    expect_eq "children: five strips and the status line" "children: 6" "$(grep '^children: ' "$OUT/tree.txt")"
    expect_eq "the client" \
        "role 33 state $STATE_CLIENT name=$TITLE_TEXT action=- at $origin $PANEL_CLIENT" \
        "$(tree_line "$OUT/tree.txt" 0)"
    local i state
    for i in 0 1 2 3 4; do
        state=$STATE_STRIP
        [ "$i" = 0 ] && state=$STATE_PLAYING_FOCUSED
        expect_eq "strip child $((i + 1))" \
            "role 45 state $state name=$(strip_label 2 "$i") action=Select at $(on_screen "$origin" "$(slot_location "$i")")" \
            "$(tree_line "$OUT/tree.txt" $((i + 1)))"
    done
    expect_eq "the status line" \
        "role 41 state 0x40 name=$(fact status.text) action=- at $(on_screen "$origin" "$STATUS_BOX")" \
        "$(tree_line "$OUT/tree.txt" 6)"
    expect_eq "the default action of $(strip_label 2 3)" "default action: 0" "$(probe default-action "$TITLE_TEXT" 4)"
    wait_tone "$(strip_pair 2 3)" 10 || return
    expect_eq "the status line has no default action" "default action: 0x80020003" \
        "$(probe default-action "$TITLE_TEXT" 6)"
    read_tree "$OUT/tree-after.txt"
    expect_eq "checked after the default action" 4 "$(checked_strips "$OUT/tree-after.txt")"
    wait_panel "$OUT/window.png" TTTSTEEE 10
    check_panel "$OUT/window.png" TTTSTEEE 2
    close_and_check
    expect_eq "violations" 0 "$(summary_value violations)"
    expect_eq "where the tone sat" "$(strip_route 2 0 3)" "$(segment_route)"
}

# A box relative to the client ("x y w h") on the screen, the client's origin there given.
on_screen() {  # "origin-x origin-y" "x y w h"
    local origin_x origin_y x y w h
    read -r origin_x origin_y <<<"$1"
    read -r x y w h <<<"$2"
    echo "$((origin_x + x)) $((origin_y + y)) $w $h"
}

# The focus rectangle's dots, the selected button's colour inverted
# (DrawFocusRect draws by XOR), counted in one slot's button; fails when the
# picture cannot be read.
focus_dots() {  # file slot
    count_color "$1" "${SLOT_LEFT[$2]}" "$BUTTON_TOP" "$BUTTON_WIDTH" "$BUTTON_HEIGHT" "$COLOR_FOCUS_DOTS"
}

# Takes pictures until the focus rectangle shows in the slot; that one stays in the file.
wait_focus_rectangle() {  # file slot timeout-seconds
    wait_until "$3" 0.2 shot_shows_focus_rectangle "$1" "$2" ||
        { fail "no focus rectangle came to slot $2 within $3 s"; return 1; }
}

shot_shows_focus_rectangle() {  # file slot
    local dots
    screenshot "$1" && dots=$(focus_dots "$1" "$2") && [ "$dots" -gt 50 ]
}

# The focus rectangle in the given slot, and in no other.
check_focus_rectangle() {  # file slot
    local i dots
    for i in 0 1 2 3 4 5 6 7; do
        if ! dots=$(focus_dots "$1" "$i"); then
            fail "slot $i: $1 cannot be read"
        elif [ "$i" = "$2" ]; then
            if [ "$dots" -gt 50 ]; then pass "focus rectangle in slot $i ($dots dots)"; else fail "no focus rectangle in slot $i ($dots dots)"; fi
        else
            expect_eq "no focus rectangle in slot $i" 0 "$dots"
        fi
    done
}

# Starts the probe listening to the window's events in the background, into
# the file, until it has heard the count; returns once its hook is in place.
start_listening() {  # file count
    # Straight into the file: a pipe in between would hold the lines back.
    wine "$PROBE" listen "$TITLE_TEXT" 20000 "$2" >"$1" 2>>"$OUT/probe.log" &
    LISTENER_PID=$!
    local deadline=$((SECONDS + 15))
    until grep -q '^listening' "$1" 2>/dev/null; do
        if [ $SECONDS -ge $deadline ] || ! kill -0 "$LISTENER_PID" 2>/dev/null; then
            fail "the probe did not start listening ($(head -1 "$1"))"
            return 1
        fi
        sleep 0.1
    done
}

# The events the listener heard, once it has heard its count (or given up).
heard_events() {  # file
    wait "$LISTENER_PID"
    tr -d '\r' <"$1" | grep '^event '
}

# From another process, with the window focused, as a screen reader: the
# playing strip holds the focus, checked and focused; the client is named by
# the title and its parent is the window; navigation walks the strips and the
# status line both ways. Each Right is heard as the selection, the state
# changes of the strip left and reached, and the focus event of the strip
# reached, which reads focused and checked as the event arrives. accSelect
# moves the tone as a click does.
scenario_screen_reader_focus() {
    export MIXER_SIM_TYPE=2 MIXER_SIM_SPEED=1 MIXER_SIM_DURATION=$LIVE_STREAM_SECONDS
    start_with_mixer || return
    wait_buffers 40 20 || return
    focus_window
    read_tree "$OUT/tree.txt"
    expect_eq "the focus: the playing strip" "focus: 1" "$(grep '^focus: ' "$OUT/tree.txt")"
    expect_eq "the selection" "selection: 1" "$(grep '^selection: ' "$OUT/tree.txt")"
    expect_eq "the parent: the window" "parent: $TITLE_TEXT" "$(grep '^parent: ' "$OUT/tree.txt")"
    expect_eq "forward: the strips, then the status line" "forward: 1 2 3 4 5 6 end" \
        "$(grep '^forward: ' "$OUT/tree.txt")"
    expect_eq "backward" "backward: 6 5 4 3 2 1 end" "$(grep '^backward: ' "$OUT/tree.txt")"
    expect_match "the client: a focusable list named by the title" \
        "^role 33 state $STATE_CLIENT name=$TITLE_TEXT action=- " "$(tree_line "$OUT/tree.txt" 0)"
    expect_match "$(strip_label 2 0) focused and checked" \
        "^role 45 state $STATE_PLAYING_FOCUSED name=$(regex_quote "$(strip_label 2 0)") " "$(tree_line "$OUT/tree.txt" 1)"
    expect_match "$(strip_label 2 1) focusable and selectable" \
        "^role 45 state $STATE_STRIP name=$(regex_quote "$(strip_label 2 1)") " "$(tree_line "$OUT/tree.txt" 2)"
    wait_focus_rectangle "$OUT/focused.png" 0 10
    check_focus_rectangle "$OUT/focused.png" 0
    start_listening "$OUT/events.txt" 8 || return
    press Right && wait_tone "$(strip_pair 2 1)" 10 || return
    press Right && wait_tone "$(strip_pair 2 2)" 10 || return
    expect_eq "the events of Right, Right" "event selection child 2
event state child 1
event state child 2
event focus child 2 state $STATE_PLAYING_FOCUSED
event selection child 3
event state child 2
event state child 3
event focus child 3 state $STATE_PLAYING_FOCUSED" "$(heard_events "$OUT/events.txt")"
    expect_eq "accSelect taking the selection of $(strip_label 2 4)" "select: 0" "$(probe select "$TITLE_TEXT" 5 2)"
    wait_tone "$(strip_pair 2 4)" 10 || return
    read_tree "$OUT/tree-after.txt"
    expect_eq "the focus after accSelect" "focus: 5" "$(grep '^focus: ' "$OUT/tree-after.txt")"
    expect_match "$(strip_label 2 4) focused and checked" \
        "^role 45 state $STATE_PLAYING_FOCUSED name=$(regex_quote "$(strip_label 2 4)") " "$(tree_line "$OUT/tree-after.txt" 5)"
    expect_eq "the status line cannot be selected" "select: 0x80020003" "$(probe select "$TITLE_TEXT" 6 2)"
    close_and_check
    expect_eq "violations" 0 "$(summary_value violations)"
    expect_eq "where the tone sat" "$(strip_route 2 0 1 2 4)" "$(segment_route)"
}

# A screen reader's "move focus here" on the third strip (accSelect taking the
# focus alone) moves no tone: refused there, granted on the playing strip, and
# the tone stays on the first through the buffers that follow. Taking the
# selection of the third moves the tone there, as a click does.
scenario_screen_reader_take_focus() {
    export MIXER_SIM_TYPE=2 MIXER_SIM_SPEED=1 MIXER_SIM_DURATION=$LIVE_STREAM_SECONDS
    start_with_mixer || return
    wait_buffers 40 20 || return
    focus_window
    expect_eq "taking the focus of $(strip_label 2 2)" "select: 0x1" "$(probe select "$TITLE_TEXT" 3 1)"
    expect_eq "taking the focus of $(strip_label 2 0), which has it" "select: 0" "$(probe select "$TITLE_TEXT" 1 1)"
    wait_buffers $(($(summary_value buffers-checked) + 40)) 20 || return
    expect_eq "the tone through the next 40 buffers" "$(strip_route 2 0)" "$(segment_route)"
    expect_eq "taking the selection of $(strip_label 2 2)" "select: 0" "$(probe select "$TITLE_TEXT" 3 2)"
    wait_tone "$(strip_pair 2 2)" 10 || return
    close_and_check
    expect_eq "violations" 0 "$(summary_value violations)"
    expect_eq "where the tone sat" "$(strip_route 2 0 2)" "$(segment_route)"
}

# While the mixer is away the client reads the banner's text, has no strip
# children and, with the window focused, holds the focus itself; when it is
# back, a screen reader hears the list change, its name change and the focus
# go to the playing strip, and the strips are back, the client named by the
# title. The mixer stays away until the listener is in place.
scenario_screen_reader_banner() {
    export MIXER_SIM_TYPE=2 MIXER_SIM_SPEED=0 MIXER_SIM_DURATION=4 MIXER_SIM_TIMELINE="stop@2/$STOP_HELD_MS"
    start_with_mixer || return
    wait_state stopped 20 || return
    wait_panel "$OUT/banner.png" banner 10 || return
    focus_window
    read_tree "$OUT/tree-stopped.txt"
    expect_eq "children while the mixer is away: the status line only" "children: 1" \
        "$(grep '^children: ' "$OUT/tree-stopped.txt")"
    expect_match "the client reads the banner, focused" \
        "^role 33 state 0x100004 name=$(regex_quote "$(fact banner.text)") action=- at " \
        "$(tree_line "$OUT/tree-stopped.txt" 0)"
    expect_eq "the focus: the client itself" "focus: 0" "$(grep '^focus: ' "$OUT/tree-stopped.txt")"
    expect_match "the status line" "^role 41 state 0x40 name=$(regex_quote "$(fact status.text)") " \
        "$(tree_line "$OUT/tree-stopped.txt" 1)"
    start_listening "$OUT/events.txt" 3 || return
    resume_mixer || return
    wait_state complete 20
    expect_eq "the events of the return" "event reorder child 0
event name child 0
event focus child 1 state $STATE_PLAYING_FOCUSED" "$(heard_events "$OUT/events.txt")"
    wait_panel "$OUT/window.png" STTTTEEE 10
    read_tree "$OUT/tree-back.txt"
    expect_eq "children when the mixer is back" "children: 6" "$(grep '^children: ' "$OUT/tree-back.txt")"
    expect_match "the client is named by the title" "^role 33 state $STATE_CLIENT name=$TITLE_TEXT action=- " \
        "$(tree_line "$OUT/tree-back.txt" 0)"
    expect_eq "the focus: the playing strip" "focus: 1" "$(grep '^focus: ' "$OUT/tree-back.txt")"
    close_and_check
}

# --- the display at 150 %

# In a prefix at 150 % (LogPixels 144) the window's client area is that of
# 100 % scaled and the panel scaled with it: a click on the second button
# moves the tone, the buttons show
# the selection where the scaled panel has them, and a screen reader finds
# them there. The prefix is set back to 96 at the end.
scenario_scale_144() {
    set_prefix_dpi 144
    export MIXER_SIM_TYPE=2 MIXER_SIM_SPEED=1 MIXER_SIM_DURATION=$LIVE_STREAM_SECONDS
    if start_with_mixer && wait_buffers 40 20; then
        check_scaled_session
    fi
    set_prefix_dpi 96
}

check_scaled_session() {
    expect_eq "window size, frame included" "window: $PANEL_WINDOW" "$(probe window "$TITLE_TEXT" 1000 | grep '^window: ')"
    # At 100 % the row ends at y=60: this point lies in the second button only when it is scaled.
    click "$(slot_center_x 1)" 80
    wait_tone "$(strip_pair 2 1)" 10 || return
    wait_panel "$OUT/window.png" TSTTTEEE 10
    check_panel "$OUT/window.png" TSTTTEEE 2
    read_tree "$OUT/tree.txt"
    local origin i
    origin=$(sed -n 's/^origin: //p' "$OUT/tree.txt")
    for i in 0 1 2 3 4; do
        expect_match "strip child $((i + 1)) at its scaled button" " at $(on_screen "$origin" "$(slot_location "$i")")\$" \
            "$(tree_line "$OUT/tree.txt" $((i + 1)))"
    done
    expect_eq "checked after the click" 2 "$(checked_strips "$OUT/tree.txt")"
    close_and_check
    expect_eq "violations" 0 "$(summary_value violations)"
    expect_eq "where the tone sat" "$(strip_route 2 0 1)" "$(segment_route)"
}

# A second start while the program runs ends at once with -1 and no window,
# on its own: a box it showed would keep it running, waiting for the user.
scenario_second_instance() {
    export MIXER_SIM_TYPE=2 MIXER_SIM_SPEED=0 MIXER_SIM_DURATION=1
    start_with_mixer || return
    local first=$PROGRAM_PID
    start_program second
    wait_program 20
    if [ "$PROGRAM_EXIT" = running ]; then
        fail "the second instance did not end within 20 s; boxes up: $(answer_boxes)"
    else
        expect_eq "exit code of the second instance (-1)" 255 "$PROGRAM_EXIT"
    fi
    expect_eq "main windows" "count: 1" "$(probe count "$TITLE_TEXT")"
    expect_eq "logins at the mixer" 1 "$(call_log_lines '^OLXR_Login ' | wc -l)"
    PROGRAM_PID=$first
    close_and_check
}

# Presses OK on every box of the program's captions that is up, and names them.
answer_boxes() {
    local caption answers=()
    for caption in "$(fact message.init-error.caption)" "$(fact message.sorry.caption)"; do
        answers+=("$caption: $(probe box "$caption" 0 | sed -n 's/^text: //p')")
    done
    printf '%s; ' "${answers[@]}"
}

# --- the starts that fail ------------------------------------------------------

# Wine 8 sends no WM_DESTROY when WM_CREATE fails (Windows does), so the
# program's stop after a failed start cannot be watched here; what the start
# itself asked of the library can.
START_CALLS="OLXR_Login OLXR_Logout OLXR_IsParametersDirty OLXR_GetOndaluxType OLXR_AudioCallbackRegister OLXR_AudioCallbackStart OLXR_AudioCallbackUnregister"

# The table of the starts that fail, one scenario each: what is set up before
# the program starts ("-" for nothing), the text of the Init Error box (a fact,
# then what the program adds to it), and what the library saw: "not loaded",
# or "calls:" and the calls of the start in the order they came.
declare -A INIT_ERROR_SETUP=() INIT_ERROR_TEXT=() INIT_ERROR_ADDED=() INIT_ERROR_LIBRARY=()
init_error_case() {  # name setup text-fact added library
    INIT_ERROR_SETUP[$1]=$2 INIT_ERROR_TEXT[$1]=$3 INIT_ERROR_ADDED[$1]=$4 INIT_ERROR_LIBRARY[$1]=$5
}

INSERT_OWNER="Studio Recorder 7"
OWNER_OF_64=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-+
REGISTER_CALLS="OLXR_Login OLXR_IsParametersDirty OLXR_GetOndaluxType OLXR_AudioCallbackRegister"

#               scenario                         set up                      text                  added                  library
init_error_case not-installed                    -                           message.init-error.1  ''                     'not loaded'
init_error_case library-missing                  install_empty_folder        message.init-error.2  ''                     'not loaded'
init_error_case library-corrupt                  install_corrupt_library     message.init-error.2  ''                     'not loaded'
init_error_case missing-export                   install_partial_library     message.init-error.2  ''                     'calls:'
init_error_case login-failure                    refuse_login                message.init-error.3  ''                     'calls: OLXR_Login'
init_error_case insert-in-use                    occupy_insert               message.init-error.4  "\\n$INSERT_OWNER"     "calls: $REGISTER_CALLS"
init_error_case insert-in-use-full-name          occupy_insert_full_name     message.init-error.4  "\\n$OWNER_OF_64"      "calls: $REGISTER_CALLS"
init_error_case install-entry-unclosed-quote     unclose_install_entry_quote message.init-error.2  ''                     'not loaded'

install_empty_folder() {
    install_mixer empty
}

install_corrupt_library() {
    install_mixer corrupt
    head -c 4096 /dev/urandom >"$WINEPREFIX/drive_c/corrupt/OndaluxRemote.dll"
}

# A library without OLXR_AudioCallbackUnregister is refused before any call.
install_partial_library() {
    install_mixer partial "$SIM_LIBRARY_NO_UNREGISTER"
}

refuse_login() {
    export MIXER_SIM_LOGIN_RESULT=-1
    install_mixer sim "$SIM_LIBRARY"
}

occupy_insert() {
    export MIXER_SIM_INSERT_OWNER=$INSERT_OWNER
    install_mixer sim "$SIM_LIBRARY"
}

# An owner name that fills all 64 bytes of the buffer, without a terminator:
# exactly those 64 characters are shown.
occupy_insert_full_name() {
    export MIXER_SIM_INSERT_OWNER="${OWNER_OF_64}overflow"
    install_mixer sim "$SIM_LIBRARY"
}

# A quote opened and never closed is no quoted path: the value is read whole,
# cut at its last backslash, and names no folder that holds the library.
unclose_install_entry_quote() {
    install_mixer "Mixer Apps/Ondalux" "$SIM_LIBRARY"
    write_uninstall_value '"C:\Mixer Apps\Ondalux\uninst.exe /S'
}

# One start that fails, as its row of the table says.
run_init_error_case() {  # scenario
    local setup=${INIT_ERROR_SETUP[$1]} library=${INIT_ERROR_LIBRARY[$1]} calls
    [ "$setup" = - ] || "$setup"
    start_program
    expect_init_error "$(fact "${INIT_ERROR_TEXT[$1]}")${INIT_ERROR_ADDED[$1]}"
    if [ "$library" = "not loaded" ]; then
        [ -f "$OUT/calls.log" ] && fail "the library was loaded" || pass "no library loaded"
    else
        expect_eq "library loaded" 1 "$(call_log_lines '^loaded ' | wc -l)"
        calls=${library#calls:}
        # shellcheck disable=SC2086
        expect_eq "library calls at start" "${calls# }" "$(call_order $START_CALLS)"
    fi
}

# The mixer stops and stays away until the banner is checked: the banner; it
# comes back: the buttons, a new start of the callback, and the tone again
# from a new stream.
scenario_mixer_stop() {
    export MIXER_SIM_TYPE=2 MIXER_SIM_SPEED=0 MIXER_SIM_DURATION=4 MIXER_SIM_TIMELINE="stop@2/$STOP_HELD_MS"
    start_with_mixer || return
    wait_state stopped 20 || return
    wait_panel "$OUT/banner.png" banner 10 && check_panel "$OUT/banner.png" banner
    resume_mixer || return
    wait_state complete 20
    wait_panel "$OUT/window.png" STTTTEEE 10
    check_panel "$OUT/window.png" STTTTEEE 2
    expect_eq "callback starts (one at start, one after the mixer came back)" 2 \
        "$(call_log_lines '^OLXR_AudioCallbackStart .* -> 0' | wc -l)"
    expect_eq "the second start comes after the mixer is back" \
        "start (stream thread started), mixer stopped, mixer running again, start (stream resumed)" \
        "$(call_log_lines '^(mixer stopped|mixer running again|OLXR_AudioCallbackStart .* -> 0)$' |
            sed -E 's/^OLXR_AudioCallbackStart (.*) -> 0$/start \1/' | paste -sd, - | sed 's/,/, /g')"
    expect_eq "stream events" "before-buffer 0 open 48000
before-buffer 188 close
before-buffer 188 open 48000" "$(summary_lines event)"
    check_segments "buffers 0-374 tone $(strip_pair 2 0)"
    close_and_check
}

# AUDIO_CMD_RESTART: the program starts the callback again and the tone goes
# on without a break.
scenario_restart() {
    export MIXER_SIM_TYPE=2 MIXER_SIM_SPEED=0 MIXER_SIM_DURATION=4 MIXER_SIM_TIMELINE="restart@2"
    start_with_mixer || return
    wait_state complete 20
    expect_eq "callback starts" 2 "$(summary_value start-calls)"
    expect_eq "stream events" "before-buffer 0 open 48000
before-buffer 188 restart" "$(summary_lines event)"
    check_segments "buffers 0-374 tone $(strip_pair 2 0)"
    close_and_check
}

# The mixer reopens its stream at 44.1 kHz: a new table, the tone from its
# start at the new rate.
scenario_reopen() {
    export MIXER_SIM_TYPE=3 MIXER_SIM_SPEED=0 MIXER_SIM_DURATION=4 MIXER_SIM_TIMELINE="reopen@2:44100"
    start_with_mixer || return
    wait_state complete 20
    expect_eq "stream events" "before-buffer 0 open 48000
before-buffer 188 close
before-buffer 188 restart
before-buffer 188 open 44100" "$(summary_lines event)"
    expect_eq "rate at the end" 44100 "$(summary_value sample-rate)"
    check_segments "buffers 0-359 tone $(strip_pair 3 0)"
    close_and_check
}

# Buffers before the first open get silence on the strip; a change of block
# size keeps the tone continuous; a buffer too narrow for the strip's pair
# passes through whole, and the tone resumes where it stopped when the width
# is back.
scenario_stream_shape() {
    export MIXER_SIM_TYPE=2 MIXER_SIM_SPEED=0 MIXER_SIM_DURATION=3 MIXER_SIM_BUFFERS_BEFORE_OPEN=4 \
        MIXER_SIM_TIMELINE="block@1:128 channels@2:1 channels@2.5:22"
    start_with_mixer || return
    wait_state complete 20
    local pair
    pair=$(strip_pair 2 0)
    check_segments "buffers 0-3 silence $pair
buffers 4-471 tone $pair
buffers 472-659 pass-through
buffers 660-846 tone $pair"
    close_and_check
}

# A 64-bit installer writes its uninstall entry into the native registry view
# only, which the 32-bit exe reaches through its third open: the program plays.
scenario_native_view() {
    export MIXER_SIM_TYPE=2 MIXER_SIM_SPEED=0 MIXER_SIM_DURATION=4
    start_with_mixer sim "$SIM_LIBRARY" /reg:64 || return
    wait_state complete 30
    wait_panel "$OUT/window.png" STTTTEEE 10
    check_panel "$OUT/window.png" STTTTEEE 2
    check_segments "buffers 0-374 tone $(strip_pair 2 0)"
    close_and_check
}

# The mixer installed in a folder named with letters of the ANSI code page
# beyond ASCII: the value comes back in that code page, and the library loads
# from there.
scenario_install_folder_beyond_ascii() {
    export MIXER_SIM_TYPE=2 MIXER_SIM_SPEED=0 MIXER_SIM_DURATION=4
    start_with_mixer "Programme/Müzik Ondalux" "$SIM_LIBRARY" || return
    wait_state complete 30
    check_segments "buffers 0-374 tone $(strip_pair 2 0)"
    close_and_check
}

# A folder named with letters outside the prefix's ANSI code page (1252),
# Cyrillic and Japanese, its entry written as Unicode: the program's manifest
# makes its code page UTF-8, so the registry hands it the folder's name
# whole, and the library loads from there.
scenario_install_folder_outside_code_page() {
    export MIXER_SIM_TYPE=2 MIXER_SIM_SPEED=0 MIXER_SIM_DURATION=2
    start_with_mixer "Programme/Микшер 音楽 Ondalux" "$SIM_LIBRARY" || return
    wait_state complete 20
    check_segments "buffers 0-187 tone $(strip_pair 2 0)"
    close_and_check
}

# --- DLLs planted beside the program -------------------------------------------

# The program copied into a Downloads folder of its own, where a web page may
# drop any file, with the planted DLL beside it under the given name; from
# here on EXE is that copy. A DllMain of the planted DLL that runs leaves a
# line in $PLANTED_MARKER.
plant_beside_program() {  # dll-name
    local downloads=$OUT/Downloads
    mkdir -p "$downloads"
    cp "$EXE" "$downloads/"
    cp "$PLANTED_DLL" "$downloads/$1"
    EXE=$downloads/$(basename "$EXE")
    PLANTED_MARKER=$OUT/planted-dll-loaded.txt
    export PLANTED_DLL_MARKER
    PLANTED_DLL_MARKER=$(windows_path "$PLANTED_MARKER")
}

expect_planted_dll_not_loaded() {
    if [ -f "$PLANTED_MARKER" ]; then
        fail "the planted DLL was loaded: $(tr -d '\r' <"$PLANTED_MARKER")"
    else
        pass "the planted DLL was not loaded"
    fi
}

# oleacc.dll is no KnownDLL. Wine prefers its own builtin wherever a copy
# lies; native first for the program reproduces Windows' order, in which a copy
# beside the program would be loaded. The tree must come from the system's.
scenario_planted_oleacc() {
    export MIXER_SIM_TYPE=2 MIXER_SIM_SPEED=0 MIXER_SIM_DURATION=2
    plant_beside_program oleacc.dll
    PROGRAM_DLL_OVERRIDES="$WINEDLLOVERRIDES;oleacc=n,b"
    start_with_mixer || return
    wait_state complete 20
    read_tree "$OUT/tree.txt"
    expect_eq "children: five strips and the status line" "children: 6" "$(grep '^children: ' "$OUT/tree.txt")"
    # Checked and selected, focusable and selectable; focused too while the window has the focus.
    expect_match "strip child 1" "^role 45 state 0x3000(12|16) name=$(regex_quote "$(strip_label 2 0)") action=Select " \
        "$(tree_line "$OUT/tree.txt" 1)"
    expect_planted_dll_not_loaded
    close_and_check
}

# The mixer's library imports a helper DLL that it keeps in its own folder; a
# copy planted beside the program must not answer instead, and the tone plays.
scenario_planted_helper() {
    export MIXER_SIM_TYPE=2 MIXER_SIM_SPEED=0 MIXER_SIM_DURATION=2
    plant_beside_program OndaluxSimHelper.dll
    install_mixer sim "$SIM_LIBRARY_WITH_HELPER"
    cp "$SIM_HELPER" "$WINEPREFIX/drive_c/sim/"
    start_program
    if [ -z "$(wait_window 15000)" ]; then
        fail "the main window did not appear ($(probe box "$(fact message.init-error.caption)" 2000 | grep '^text: '))"
        expect_planted_dll_not_loaded
        return 1
    fi
    wait_state complete 20
    check_segments "buffers 0-187 tone $(strip_pair 2 0)"
    expect_planted_dll_not_loaded
    close_and_check
}

# Writes the uninstall entry as given, where a 32-bit installer writes it, and
# checks that the registry holds it so.
write_uninstall_value() {  # value
    wine reg add "$UNINSTALL_KEY" /v "$UNINSTALL_VALUE" /t REG_SZ /d "$1" /f "${INSTALLER_VIEW[@]}" >/dev/null 2>&1
    expect_eq "the value as written" "$1" \
        "$(wine reg query "$UNINSTALL_KEY" /v "$UNINSTALL_VALUE" "${INSTALLER_VIEW[@]}" 2>/dev/null | tr -d '\r' |
            sed -n "s/^ *$UNINSTALL_VALUE *REG_SZ *//p")"
}

# The uninstaller's path in quotes, followed by arguments, as installers write
# a path with spaces: the program takes the folder from between the quotes,
# finds the library there and plays.
scenario_install_entry_quoted() {
    export MIXER_SIM_TYPE=2 MIXER_SIM_SPEED=0 MIXER_SIM_DURATION=2
    install_mixer "Mixer Apps/Ondalux" "$SIM_LIBRARY"
    write_uninstall_value '"C:\Mixer Apps\Ondalux\uninst.exe" /S /D=C:\Mixer Apps\Ondalux'
    start_program
    if [ -z "$(wait_window 15000)" ]; then
        fail "the main window did not appear ($(probe box "Init Error" 2000 | grep '^text: '))"
        return 1
    fi
    wait_state complete 20
    check_segments "buffers 0-187 tone $(strip_pair 2 0)"
    close_and_check
}

# What Explorer's Properties and the loader read from the exe: the version
# resource with the project's version, and the manifest as an activation context.
scenario_exe_resources() {
    local exe answer parts numbers
    exe=$(windows_path "$EXE")
    IFS=. read -r -a parts <<<"${PRODUCT_VERSION:?}.0.0.0"
    numbers=${parts[0]}.${parts[1]}.${parts[2]}.${parts[3]}
    answer=$(probe version "$exe")
    expect_eq "fixed versions" "file-version: $numbers
product-version: $numbers" "$(grep -E '^(file|product)-version: ' <<<"$answer")"
    expect_eq "version strings" "ProductName: Playback in Ondalux
OriginalFilename: PlaybackInOndalux.exe
FileVersion: $PRODUCT_VERSION
ProductVersion: $PRODUCT_VERSION" "$(grep -E '^(ProductName|OriginalFilename|FileVersion|ProductVersion): ' <<<"$answer")"
    expect_match "a file description" '^FileDescription: .{10,}$' "$(grep '^FileDescription: ' <<<"$answer")"
    answer=$(probe manifest "$exe")
    expect_eq "run level" "run-level: asInvoker" "$(grep '^run-level: ' <<<"$answer")"
    expect_eq "supported systems: 7, 8, 8.1, 10 and 11" "supported-os: {35138B9A-5D96-4FBD-8E2D-A2440225F93A}
supported-os: {4A2F28E3-53B9-4441-BA9C-D69D4A4A6E38}
supported-os: {1F676C76-80E1-4239-95BB-83D0F6D0DA78}
supported-os: {8E0F7A12-BFB3-4FE8-B9A5-48FD50A15A9A}" "$(grep '^supported-os: ' <<<"$answer")"
    expect_match "Common Controls 6 in the activation context" 'version="6\.' \
        "$(grep '^assembly: Microsoft\.Windows\.Common-Controls,' <<<"$answer")"
    # Wine 8 makes every program per-monitor aware whatever its manifest says, so
    # what Windows will make of it is read here from the settings themselves.
    expect_eq "DPI awareness: per-monitor v2, per-monitor before it, system on Windows 7" "dpi-aware: true/pm
dpi-awareness: PerMonitorV2, PerMonitor" "$(grep -E '^dpi-aware(ness)?: ' <<<"$answer")"
    # From Windows 10 1903 on, the process's ANSI code page; older Windows ignores it.
    expect_eq "code page of the ANSI calls" "active-code-page: UTF-8" "$(grep '^active-code-page: ' <<<"$answer")"
}

main() {
    case ${1:-} in
    prepare)
        prepare_session
        return
        ;;
    finish)
        finish_session
        return
        ;;
    esac
    local name=${1:-} run
    if [ -n "$name" ] && [ -n "${INIT_ERROR_SETUP[$name]+set}" ]; then
        run=(run_init_error_case "$name")
    elif declare -F "scenario_${name//-/_}" >/dev/null; then
        run=("scenario_${name//-/_}")
    else
        echo "unknown scenario: $name" >&2
        return 2
    fi
    load_session || return 1
    TITLE_TEXT=$WINDOW_TITLE
    begin_scenario "$name"
    "${run[@]}"
    end_scenario
}

main "$@"
