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

TITLE_TEXT=$WINDOW_TITLE

# The program fails at start: the "Init Error" box with this text, owned by
# the window being created, then "Failed to create window...", both with the
# error icon as the screen shows it, exit code 0.
expect_init_error() {  # text
    local answer
    answer=$(probe box "Init Error" 15000)
    expect_eq "Init Error box text" "text: $1" "$(grep '^text: ' <<<"$answer")"
    expect_eq "Init Error box owner" "owner: $TITLE_TEXT" "$(grep '^owner: ' <<<"$answer")"
    expect_eq "Init Error box icon" "icon: error" "$(grep '^icon: ' <<<"$answer")"
    answer=$(probe box "Sorry" 10000)
    expect_eq "Sorry box text" "text: Failed to create window..." "$(grep '^text: ' <<<"$answer")"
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
    screenshot "$OUT/window.png"
    check_panel "$OUT/window.png" "$2"
    expect_eq "channels of the input stage" "$3" "$(summary_value channels)"
    close_and_check
}

scenario_type1() {
    # The first poll answers "changed": the layout comes with the first tick.
    export MIXER_SIM_DIRTY_AT_LOAD=1
    scenario_mixer_type 1 STTEEEEE 12
    check_segments "buffers 0-374 tone 0,1"
}

scenario_type2() {
    scenario_mixer_type 2 STTTTEEE 22
    check_segments "buffers 0-374 tone 0,1"
}

scenario_type3() {
    scenario_mixer_type 3 STTTTTTT 34
    check_segments "buffers 0-374 tone 0,1"
}

# A type without a layout: the banner, and the audio passes through untouched
# by the tone.
scenario_type_unknown() {
    scenario_mixer_type 4 banner 22
    check_segments "buffers 0-374 pass-through"
}

# A click on the third button moves the tone from channels 0,1 to 4,5 from
# one buffer to the next, in real time.
scenario_click() {
    export MIXER_SIM_TYPE=2 MIXER_SIM_SPEED=1 MIXER_SIM_DURATION=4
    start_with_mixer || return
    wait_buffers 40 20 || return
    click "$(slot_center_x 2)" "$SLOT_CENTER_Y"
    wait_state complete 20
    screenshot "$OUT/window.png"
    check_panel "$OUT/window.png" TTSTTEEE
    expect_eq "violations" 0 "$(summary_value violations)"
    local segments
    segments=$(summary_lines segment)
    expect_match "tone on 0,1 then, from the next buffer on, on 4,5" \
        '^buffers 0-([0-9]+) tone 0,1'$'\n''buffers ([0-9]+)-374 tone 4,5$' "$segments"
    if [[ $segments =~ ^buffers\ 0-([0-9]+).*$'\n'buffers\ ([0-9]+)- ]]; then
        expect_eq "the second segment starts right after the first" $((BASH_REMATCH[1] + 1)) "${BASH_REMATCH[2]}"
    fi
    close_and_check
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

# Waits until the simulator's last segment has the tone on the given pair.
wait_tone() {  # pair timeout-seconds
    local deadline=$((SECONDS + $2))
    until summary_lines segment | tail -1 | grep -q " tone $1\$"; do
        if [ $SECONDS -ge $deadline ]; then
            fail "the tone did not move to $1 (last segment: $(summary_lines segment | tail -1))"
            return 1
        fi
        sleep 0.1
    done
    pass "the tone moved to $1"
}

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
    export MIXER_SIM_TYPE=2 MIXER_SIM_SPEED=1 MIXER_SIM_DURATION=8
    start_with_mixer || return
    wait_buffers 40 20 || return
    press Left
    press Right && wait_tone 2,3 10 || return
    press Right && wait_tone 4,5 10 || return
    read_tree "$OUT/tree.txt"
    expect_eq "checked after Right, Right" 3 "$(checked_strips "$OUT/tree.txt")"
    screenshot "$OUT/window.png"
    check_panel "$OUT/window.png" TTSTTEEE
    press End && wait_tone 14,15 10 || return
    press Right Left && wait_tone 6,7 10 || return
    press Home && wait_tone 0,1 10 || return
    wait_state complete 20
    expect_eq "violations" 0 "$(summary_value violations)"
    expect_eq "where the tone sat, each segment right after the one before" "0,1 2,3 4,5 14,15 6,7 0,1" \
        "$(segment_route)"
    close_and_check
}

# The digits on the top row and on the keypad pick their strip; one beyond the
# strip count does nothing.
scenario_digit_keys() {
    export MIXER_SIM_TYPE=2 MIXER_SIM_SPEED=1 MIXER_SIM_DURATION=6
    start_with_mixer || return
    wait_buffers 40 20 || return
    press 5 && wait_tone 14,15 10 || return
    read_tree "$OUT/tree.txt"
    expect_eq "checked after 5" 5 "$(checked_strips "$OUT/tree.txt")"
    press KP_2 && wait_tone 2,3 10 || return
    press 8 6 3 && wait_tone 4,5 10 || return
    wait_state complete 20
    expect_eq "violations" 0 "$(summary_value violations)"
    expect_eq "where the tone sat: 8 and 6 beyond the five strips moved nothing" "0,1 14,15 2,3 4,5" \
        "$(segment_route)"
    close_and_check
}

# What a screen reader reads, with the window focused: the list of strips as
# radio buttons, each at its button on the screen, the playing one focused and
# checked, and the status line; the default action of a strip moves the tone,
# that of the status line is refused.
scenario_default_action() {
    export MIXER_SIM_TYPE=2 MIXER_SIM_SPEED=1 MIXER_SIM_DURATION=5
    start_with_mixer || return
    wait_buffers 40 20 || return
    focus_window
    read_tree "$OUT/tree.txt"
    local origin_x origin_y
    read -r origin_x origin_y < <(sed -n 's/^origin: //p' "$OUT/tree.txt")
    expect_eq "children: five strips and the status line" "children: 6" "$(grep '^children: ' "$OUT/tree.txt")"
    expect_eq "the client" \
        "role 33 state $STATE_CLIENT name=$TITLE_TEXT action=- at $origin_x $origin_y $CLIENT_W $CLIENT_H" \
        "$(tree_line "$OUT/tree.txt" 0)"
    local i label labels=(P.IN1 P.IN2 P.IN3 V.IN1 V.IN2) state
    for i in 0 1 2 3 4; do
        label=${labels[$i]}
        state=$STATE_STRIP
        [ "$i" = 0 ] && state=$STATE_PLAYING_FOCUSED
        expect_eq "strip child $((i + 1))" \
            "role 45 state $state name=$label action=Select at $((origin_x + $(slot_left "$i"))) $((origin_y + 10)) $(($(slot_width) - 10)) 50" \
            "$(tree_line "$OUT/tree.txt" $((i + 1)))"
    done
    expect_eq "the status line" \
        "role 41 state 0x40 name=Play Stereo Sinus 220.0 Hz / -20.0 dB action=- at $((origin_x + 10)) $((origin_y + 90)) $((CLIENT_W - 20)) $((CLIENT_H - 110))" \
        "$(tree_line "$OUT/tree.txt" 6)"
    expect_eq "the default action of V.IN1" "default action: 0" "$(probe default-action "$TITLE_TEXT" 4)"
    wait_tone 6,7 10 || return
    expect_eq "the status line has no default action" "default action: 0x80020003" \
        "$(probe default-action "$TITLE_TEXT" 6)"
    read_tree "$OUT/tree-after.txt"
    expect_eq "checked after the default action" 4 "$(checked_strips "$OUT/tree-after.txt")"
    screenshot "$OUT/window.png"
    check_panel "$OUT/window.png" TTTSTEEE
    wait_state complete 20
    expect_eq "violations" 0 "$(summary_value violations)"
    expect_eq "where the tone sat" "0,1 6,7" "$(segment_route)"
    close_and_check
}

# The focus rectangle's dots, the light cyan of the selected button inverted
# (DrawFocusRect draws by XOR): in the given slot, and in no other.
COLOR_FOCUS_DOTS='#9B0F0F'
check_focus_rectangle() {  # file slot
    local i dots
    for i in 0 1 2 3 4 5 6 7; do
        dots=$(count_color "$1" "$(slot_left "$i")" 10 $(($(slot_width) - 10)) 50 "$COLOR_FOCUS_DOTS")
        if [ "$i" = "$2" ]; then
            if [ "${dots:-0}" -gt 50 ]; then pass "focus rectangle in slot $i ($dots dots)"; else fail "no focus rectangle in slot $i ($dots dots)"; fi
        else
            expect_eq "no focus rectangle in slot $i" 0 "${dots:-0}"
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
    export MIXER_SIM_TYPE=2 MIXER_SIM_SPEED=1 MIXER_SIM_DURATION=8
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
    expect_match "P.IN1 focused and checked" "^role 45 state $STATE_PLAYING_FOCUSED name=P.IN1 " \
        "$(tree_line "$OUT/tree.txt" 1)"
    expect_match "P.IN2 focusable and selectable" "^role 45 state $STATE_STRIP name=P.IN2 " \
        "$(tree_line "$OUT/tree.txt" 2)"
    screenshot "$OUT/focused.png"
    check_focus_rectangle "$OUT/focused.png" 0
    start_listening "$OUT/events.txt" 8 || return
    press Right && wait_tone 2,3 10 || return
    press Right && wait_tone 4,5 10 || return
    expect_eq "the events of Right, Right" "event selection child 2
event state child 1
event state child 2
event focus child 2 state $STATE_PLAYING_FOCUSED
event selection child 3
event state child 2
event state child 3
event focus child 3 state $STATE_PLAYING_FOCUSED" "$(heard_events "$OUT/events.txt")"
    expect_eq "accSelect taking the selection of V.IN2" "select: 0" "$(probe select "$TITLE_TEXT" 5 2)"
    wait_tone 14,15 10 || return
    read_tree "$OUT/tree-after.txt"
    expect_eq "the focus after accSelect" "focus: 5" "$(grep '^focus: ' "$OUT/tree-after.txt")"
    expect_match "V.IN2 focused and checked" "^role 45 state $STATE_PLAYING_FOCUSED name=V.IN2 " \
        "$(tree_line "$OUT/tree-after.txt" 5)"
    expect_eq "the status line cannot be selected" "select: 0x80020003" "$(probe select "$TITLE_TEXT" 6 2)"
    wait_state complete 20
    expect_eq "violations" 0 "$(summary_value violations)"
    expect_eq "where the tone sat" "0,1 2,3 4,5 14,15" "$(segment_route)"
    close_and_check
}

# While the mixer is away the client reads the banner's text, has no strip
# children and, with the window focused, holds the focus itself; when it is
# back, a screen reader hears the list change, its name change and the focus
# go to the playing strip, and the strips are back, the client named by the title.
scenario_screen_reader_banner() {
    export MIXER_SIM_TYPE=2 MIXER_SIM_SPEED=0 MIXER_SIM_DURATION=4 MIXER_SIM_TIMELINE="stop@2/6000"
    start_with_mixer || return
    wait_state stopped 20 || return
    wait_slot_color 0 "$COLOR_STRIP" 3 || return
    focus_window
    read_tree "$OUT/tree-stopped.txt"
    expect_eq "children while the mixer is away: the status line only" "children: 1" \
        "$(grep '^children: ' "$OUT/tree-stopped.txt")"
    expect_match "the client reads the banner, focused" \
        "^role 33 state 0x100004 name=Ondalux Audio Component is not running\\.\\.\\. Launch Ondalux action=- at " \
        "$(tree_line "$OUT/tree-stopped.txt" 0)"
    expect_eq "the focus: the client itself" "focus: 0" "$(grep '^focus: ' "$OUT/tree-stopped.txt")"
    expect_match "the status line" '^role 41 state 0x40 name=Play Stereo Sinus 220\.0 Hz / -20\.0 dB ' \
        "$(tree_line "$OUT/tree-stopped.txt" 1)"
    start_listening "$OUT/events.txt" 3 || return
    wait_state complete 20
    expect_eq "the events of the return" "event reorder child 0
event name child 0
event focus child 1 state $STATE_PLAYING_FOCUSED" "$(heard_events "$OUT/events.txt")"
    wait_slot_color 0 "$COLOR_SELECTED" 3
    read_tree "$OUT/tree-back.txt"
    expect_eq "children when the mixer is back" "children: 6" "$(grep '^children: ' "$OUT/tree-back.txt")"
    expect_match "the client is named by the title" "^role 33 state $STATE_CLIENT name=$TITLE_TEXT action=- " \
        "$(tree_line "$OUT/tree-back.txt" 0)"
    expect_eq "the focus: the playing strip" "focus: 1" "$(grep '^focus: ' "$OUT/tree-back.txt")"
    close_and_check
}

# --- the display at 150 %

# The fills of the scaled row: S (selected), T (strip) or E (empty) per slot,
# read inside each button's top left corner, and the gap after the first.
check_scaled_row() {  # file expectation
    local i color x y
    y=$(($(scaled 10) + $(scaled 4)))
    for i in 0 1 2 3 4 5 6 7; do
        case ${2:$i:1} in
        S) color=$COLOR_SELECTED ;;
        T) color=$COLOR_STRIP ;;
        E) color=$COLOR_FRAME ;;
        esac
        x=$(($(slot_left "$i") + $(scaled 4)))
        expect_eq "slot $i fill at ($x, $y)" "$color" "$(pixel "$1" "$x" "$y")"
    done
    x=$(($(slot_left 1) - $(scaled 5)))
    expect_eq "gap between slots 0 and 1 at x=$x" "$COLOR_BLACK" "$(pixel "$1" "$x" "$y")"
    expect_eq "status box fill" "$COLOR_FRAME" "$(pixel "$1" $(($(scaled 10) + 5)) $(($(scaled 90) + 5)))"
}

# In a prefix at 150 % (LogPixels 144) the window is 1200 x 300 and the panel
# scaled with it: a click on the second button moves the tone, the buttons show
# the selection where the scaled panel has them, and a screen reader finds
# them there. The prefix is set back to 96 at the end.
scenario_scale_144() {
    set_prefix_dpi 144
    PANEL_DPI=144
    export MIXER_SIM_TYPE=2 MIXER_SIM_SPEED=1 MIXER_SIM_DURATION=4
    if start_with_mixer && wait_buffers 40 20; then
        check_scaled_session
    fi
    set_prefix_dpi 96
}

check_scaled_session() {
    expect_eq "window size, frame included" "window: 1200 300" "$(probe window "$TITLE_TEXT" 1000 | grep '^window: ')"
    # At 100 % the row ends at y=60: this point lies in the second button only when it is scaled.
    click "$(slot_center_x 1)" "$(scaled 53)"
    wait_tone 2,3 10 || return
    screenshot "$OUT/window.png"
    check_scaled_row "$OUT/window.png" TSTTTEEE
    read_tree "$OUT/tree.txt"
    local origin_x origin_y i
    read -r origin_x origin_y < <(sed -n 's/^origin: //p' "$OUT/tree.txt")
    for i in 0 1 2 3 4; do
        expect_match "strip child $((i + 1)) at its scaled button" \
            " at $((origin_x + $(slot_left "$i"))) $((origin_y + $(scaled 10))) $(($(slot_width) - $(scaled 10))) $(scaled 50)\$" \
            "$(tree_line "$OUT/tree.txt" $((i + 1)))"
    done
    expect_eq "checked after the click" 2 "$(checked_strips "$OUT/tree.txt")"
    wait_state complete 20
    expect_eq "violations" 0 "$(summary_value violations)"
    expect_eq "where the tone sat" "0,1 2,3" "$(segment_route)"
    close_and_check
}

# A second start while the program runs ends at once with -1 and no window.
scenario_second_instance() {
    export MIXER_SIM_TYPE=2 MIXER_SIM_SPEED=0 MIXER_SIM_DURATION=1
    start_with_mixer || return
    local first=$PROGRAM_PID code=0
    wine "$EXE" >"$OUT/second.log" 2>&1 </dev/null || code=$?
    expect_eq "exit code of the second instance (-1)" 255 "$code"
    expect_eq "main windows" "count: 1" "$(probe count "$TITLE_TEXT")"
    expect_eq "message boxes" "count: 0" "$(probe count-boxes "Init Error")"
    expect_eq "logins at the mixer" 1 "$(call_log_lines '^OLXR_Login ' | wc -l)"
    PROGRAM_PID=$first
    close_and_check
}

scenario_not_installed() {
    start_program
    expect_init_error "Ondalux is not installed"
    [ -f "$OUT/calls.log" ] && fail "the library was loaded" || pass "no library loaded"
}

scenario_library_missing() {
    install_mixer empty
    start_program
    expect_init_error "Failed To Link To OndaluxRemote.dll"
}

scenario_library_corrupt() {
    install_mixer corrupt
    head -c 4096 /dev/urandom >"$WINEPREFIX/drive_c/corrupt/OndaluxRemote.dll"
    start_program
    expect_init_error "Failed To Link To OndaluxRemote.dll"
}

# Wine 8 sends no WM_DESTROY when WM_CREATE fails (Windows does), so the
# program's stop after a failed start cannot be watched here; what the start
# itself asked of the library can.
START_CALLS="OLXR_Login OLXR_Logout OLXR_IsParametersDirty OLXR_GetOndaluxType OLXR_AudioCallbackRegister OLXR_AudioCallbackStart OLXR_AudioCallbackUnregister"

# A library without OLXR_AudioCallbackUnregister is refused before any call.
scenario_missing_export() {
    install_mixer partial "$SIM_LIBRARY_NO_UNREGISTER"
    start_program
    expect_init_error "Failed To Link To OndaluxRemote.dll"
    expect_eq "library loaded" 1 "$(call_log_lines '^loaded ' | wc -l)"
    expect_eq "library calls at start" "" "$(call_order $START_CALLS)"
}

scenario_login_failure() {
    export MIXER_SIM_LOGIN_RESULT=-1
    install_mixer sim "$SIM_LIBRARY"
    start_program
    expect_init_error "Failed To Login"
    expect_eq "library calls at start" "OLXR_Login" "$(call_order $START_CALLS)"
}

scenario_insert_in_use() {
    export MIXER_SIM_INSERT_OWNER="Studio Recorder 7"
    install_mixer sim "$SIM_LIBRARY"
    start_program
    expect_init_error 'Ondalux Input Insert already in use by:\nStudio Recorder 7'
    expect_eq "library calls at start" "OLXR_Login OLXR_IsParametersDirty OLXR_GetOndaluxType OLXR_AudioCallbackRegister" \
        "$(call_order $START_CALLS)"
}

# An owner name that fills all 64 bytes of the buffer, without a terminator:
# exactly those 64 characters are shown.
scenario_insert_in_use_full_name() {
    local name64=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-+
    export MIXER_SIM_INSERT_OWNER="${name64}overflow"
    install_mixer sim "$SIM_LIBRARY"
    start_program
    expect_init_error "Ondalux Input Insert already in use by:\\n$name64"
}

# The mixer stops for three seconds: the banner; it comes back: the buttons,
# a new start of the callback, and the tone again from a new stream.
scenario_mixer_stop() {
    export MIXER_SIM_TYPE=2 MIXER_SIM_SPEED=0 MIXER_SIM_DURATION=4 MIXER_SIM_TIMELINE="stop@2/3000"
    start_with_mixer || return
    wait_state stopped 20 || return
    wait_slot_color 0 "$COLOR_STRIP" 3 && wait_slot_color 3 "$COLOR_STRIP" 1 &&
        screenshot "$OUT/banner.png" && check_panel "$OUT/banner.png" banner
    wait_state complete 20
    wait_slot_color 0 "$COLOR_SELECTED" 3
    screenshot "$OUT/window.png"
    check_panel "$OUT/window.png" STTTTEEE
    expect_eq "callback starts (one at start, one after the mixer came back)" 2 \
        "$(call_log_lines '^OLXR_AudioCallbackStart .* -> 0' | wc -l)"
    expect_match "the second start comes after the mixer is back" \
        'mixer running again'$'\n''(OLXR_IsParametersDirty|OLXR_GetOndaluxType)' \
        "$(call_log_lines 'mixer running again|OLXR_IsParametersDirty -> 1|OLXR_GetOndaluxType' | tail -3)"
    expect_eq "stream events" "before-buffer 0 open 48000
before-buffer 188 close
before-buffer 188 open 48000" "$(summary_lines event)"
    check_segments "buffers 0-374 tone 0,1"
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
    check_segments "buffers 0-374 tone 0,1"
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
    check_segments "buffers 0-359 tone 0,1"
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
    check_segments "buffers 0-3 silence 0,1
buffers 4-471 tone 0,1
buffers 472-659 pass-through
buffers 660-846 tone 0,1"
    close_and_check
}

# A 64-bit installer writes its uninstall entry into the native registry view
# only, which the 32-bit exe reaches through its third open: the program plays.
scenario_native_view() {
    export MIXER_SIM_TYPE=2 MIXER_SIM_SPEED=0 MIXER_SIM_DURATION=4
    start_with_mixer sim "$SIM_LIBRARY" /reg:64 || return
    wait_state complete 30
    screenshot "$OUT/window.png"
    check_panel "$OUT/window.png" STTTTEEE
    check_segments "buffers 0-374 tone 0,1"
    close_and_check
}

# The mixer installed in a folder named with letters of the ANSI code page
# beyond ASCII: the value comes back in that code page, and the library loads
# from there.
scenario_install_folder_beyond_ascii() {
    export MIXER_SIM_TYPE=2 MIXER_SIM_SPEED=0 MIXER_SIM_DURATION=4
    start_with_mixer "Programme/Müzik Ondalux" "$SIM_LIBRARY" || return
    wait_state complete 30
    check_segments "buffers 0-374 tone 0,1"
    close_and_check
}

# A folder named with letters outside the ANSI code page (1252 here): the
# registry hands the program a '?' for each, so no library is found there.
scenario_install_folder_outside_code_page() {
    install_mixer "Programme/Музыка Ondalux" "$SIM_LIBRARY"
    start_program
    expect_init_error "Failed To Link To OndaluxRemote.dll"
    [ -f "$OUT/calls.log" ] && fail "the library was loaded" || pass "no library loaded"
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
    expect_match "strip child 1" '^role 45 state 0x3000(12|16) name=P\.IN1 action=Select ' "$(tree_line "$OUT/tree.txt" 1)"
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
        fail "the main window did not appear ($(probe box "Init Error" 2000 | grep '^text: '))"
        expect_planted_dll_not_loaded
        return 1
    fi
    wait_state complete 20
    check_segments "buffers 0-187 tone 0,1"
    expect_planted_dll_not_loaded
    close_and_check
}

# The uninstaller's path in quotes, as installers often write a path with
# spaces: the program keeps the opening quote in the folder's name and finds
# no library behind it, although the library lies in the folder quoted.
scenario_install_entry_quoted() {
    install_mixer "Mixer Apps/Ondalux" "$SIM_LIBRARY"
    wine reg add "$UNINSTALL_KEY" /v UninstallString /t REG_SZ /d '"C:\Mixer Apps\Ondalux\uninst.exe"' /f \
        "${INSTALLER_VIEW[@]}" >/dev/null 2>&1
    expect_match "the value as written, in quotes" 'REG_SZ +"C:\\Mixer Apps\\Ondalux\\uninst\.exe"$' \
        "$(wine reg query "$UNINSTALL_KEY" /v UninstallString "${INSTALLER_VIEW[@]}" 2>/dev/null | tr -d '\r' | grep REG_SZ)"
    start_program
    expect_init_error "Failed To Link To OndaluxRemote.dll"
    [ -f "$OUT/calls.log" ] && fail "the library was loaded" || pass "no library loaded"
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
    local name=${1//-/_}
    if ! declare -F "scenario_$name" >/dev/null; then
        echo "unknown scenario: ${1:-}" >&2
        return 2
    fi
    load_session || return 1
    begin_scenario "$1"
    "scenario_$name"
    end_scenario
}

main "$@"
