# Shared by the system scenarios and scripts/demo: one private Wine prefix and
# one virtual display per run, the simulated mixer's install, the program's
# start and end, the probe, screenshots and pixels, and the checks.
# Source it with SOURCE_DIR and BUILD_DIR (the windows build) set, and
# SYSTEM_LAYOUT for the Windows the session stands for:
#   win32 (the default): a 32-bit prefix, with one registry view;
#   wow64: a 64-bit prefix, where the 32-bit exe runs under WOW64 and reads
#          the 32-bit registry view (WOW6432Node), where a 32-bit installer
#          writes, unless it asks for the native view.

: "${SOURCE_DIR:?}" "${BUILD_DIR:?}"
SYSTEM_LAYOUT=${SYSTEM_LAYOUT:-win32}
case $SYSTEM_LAYOUT in
win32)
    SESSION_DIR=${SESSION_DIR:-$BUILD_DIR/system-session}
    export WINEARCH=win32
    INSTALLER_VIEW=()           # the one view
    REGISTRY_VIEWS=("")
    ;;
wow64)
    SESSION_DIR=${SESSION_DIR:-$BUILD_DIR/system-session-wow64}
    export WINEARCH=win64
    INSTALLER_VIEW=(/reg:32)    # where a 32-bit installer writes
    REGISTRY_VIEWS=(/reg:32 /reg:64)
    ;;
*)
    echo "unknown SYSTEM_LAYOUT '$SYSTEM_LAYOUT' (win32 or wow64)" >&2
    exit 2
    ;;
esac
EXE=$BUILD_DIR/PlaybackInOndalux.exe
PROBE=$BUILD_DIR/tests/system/probe.exe

export WINEPREFIX=$SESSION_DIR/wine-prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Unix file names and the arguments handed to wine are UTF-8 whatever the
# caller's locale; the prefix's ANSI code page is then 1252.
export LC_ALL=C.UTF-8

failures=0

note() { printf '%s\n' "$*"; }
fail() {
    printf 'FAIL: %s\n' "$*"
    failures=$((failures + 1))
}
pass() { printf 'ok: %s\n' "$*"; }

expect_eq() {  # what expected actual
    if [ "$2" = "$3" ]; then pass "$1: $3"; else fail "$1: expected '$2', got '$3'"; fi
}

expect_match() {  # what regex actual
    if [[ $3 =~ $2 ]]; then pass "$1"; else fail "$1: '$3' does not match /$2/"; fi
}

# --- the program's facts ------------------------------------------------------
# The title, the texts, the colours, the layouts and the registry entry that the
# checks compare with, as the program's own headers give them: printed once per
# session by scripts/facts into the session directory, never copied here.

# Prints the facts into the session directory; sessions that build the
# printer (in the host tree) at the same time take turns.
write_facts() {
    local facts=$SESSION_DIR/facts.txt
    mkdir -p "$SOURCE_DIR/build"
    if ! flock "$SOURCE_DIR/build/facts.lock" "$SOURCE_DIR/scripts/facts" >"$facts.new" 2>"$SESSION_DIR/facts.log"; then
        echo "the facts could not be printed (see $SESSION_DIR/facts.log)" >&2
        return 1
    fi
    mv "$facts.new" "$facts"
}

# Reads the session's facts into FACTS and sets the ones every check uses.
load_facts() {
    local line
    declare -gA FACTS=()
    if [ ! -s "$SESSION_DIR/facts.txt" ]; then
        echo "no facts in $SESSION_DIR: run the prepare step first" >&2
        return 1
    fi
    while IFS= read -r line; do
        FACTS[${line%%=*}]=${line#*=}
    done <"$SESSION_DIR/facts.txt"
    WINDOW_TITLE=$(fact window.title) &&
        UNINSTALL_KEY="HKLM\\$(fact registry.root)\\$(fact registry.entry)" &&
        UNINSTALL_VALUE=$(fact registry.value) &&
        COLOR_STRIP=$(fact color.strip) &&
        COLOR_SELECTED=$(fact color.selected) &&
        COLOR_FRAME=$(fact color.frame) &&
        COLOR_LABEL_TEXT=$(fact color.label-text) &&
        COLOR_SELECTED_TEXT=$(fact color.selected-text) &&
        COLOR_STATUS_TEXT=$(fact color.status-text) &&
        COLOR_FOCUS_DOTS=$(fact color.focus-dots)
}

# The window class's background, the stock black brush.
COLOR_BLACK='#000000'

fact() {  # name: its value; a name the printer does not know is an error
    if [ -z "${FACTS[$1]+set}" ]; then
        echo "no fact named $1 in $SESSION_DIR/facts.txt" >&2
        return 1
    fi
    printf '%s\n' "${FACTS[$1]}"
}

# One word of a fact that lists a value per strip, such as layout.2.labels.
fact_word() {  # name index
    local words
    read -r -a words <<<"$(fact "$1")" || return 1
    [ "$2" -lt "${#words[@]}" ] || { echo "fact $1 has no word $2" >&2; return 1; }
    printf '%s\n' "${words[$2]}"
}

strip_label() {  # mixer-type strip
    fact_word "layout.$1.labels" "$2"
}

# The strip's pair of channels as the simulator names it, e.g. "4,5".
strip_pair() {  # mixer-type strip
    local first
    first=$(fact_word "layout.$1.first-channels" "$2") || return 1
    echo "$first,$((first + 1))"
}

# The pairs of the given strips in order, as segment_route lists them.
strip_route() {  # mixer-type strip...
    local type=$1 strip route=()
    shift
    for strip in "$@"; do
        route+=("$(strip_pair "$type" "$strip")")
    done
    echo "${route[*]}"
}

# A text with every character that a regular expression would read as an operator escaped.
regex_quote() {  # text
    sed 's/[][\\.*^$+?(){}|]/\\&/g' <<<"$1"
}

# --- the session: display and prefix --------------------------------------

# Starts Xvfb on the first display number that is free and stays ours. Two
# sessions starting at once can both see a number free; the Xvfb that loses
# exits (or the lock names the other), and the next number is tried.
start_display() {
    local n pid tries
    for n in $(seq 90 250); do
        if [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ]; then
            continue
        fi
        setsid Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$SESSION_DIR/xvfb.log" 2>&1 </dev/null &
        pid=$!
        for tries in $(seq 100); do
            kill -0 "$pid" 2>/dev/null || break
            if [ "$(tr -d ' \n' 2>/dev/null </tmp/.X$n-lock)" = "$pid" ] &&
                xdpyinfo -display ":$n" >/dev/null 2>&1; then
                echo "$pid" >"$SESSION_DIR/xvfb.pid"
                STARTED_DISPLAY=:$n
                return 0
            fi
            sleep 0.1
        done
        kill "$pid" >/dev/null 2>&1
    done
    echo "no X display could be started (see $SESSION_DIR/xvfb.log)" >&2
    return 1
}

# Starts Xvfb on a free display (or takes SYSTEM_TEST_DISPLAY / the display
# given as $1) and makes a fresh prefix of the layout; records both in SESSION_DIR.
prepare_session() {
    local display=${1:-${SYSTEM_TEST_DISPLAY:-}}
    finish_session
    mkdir -p "$SESSION_DIR"
    if [ -z "$display" ]; then
        start_display || return 1
        display=$STARTED_DISPLAY
    fi
    echo "$display" >"$SESSION_DIR/display"
    export DISPLAY=$display
    write_facts && load_facts || return 1
    rm -rf "$WINEPREFIX"
    wineboot -i >"$SESSION_DIR/wineboot.log" 2>&1 </dev/null
    wineserver -w
}

finish_session() {
    wineserver -k >/dev/null 2>&1 || true
    if [ -f "$SESSION_DIR/xvfb.pid" ]; then
        kill "$(cat "$SESSION_DIR/xvfb.pid")" >/dev/null 2>&1 || true
        rm -f "$SESSION_DIR/xvfb.pid"
    fi
    rm -f "$SESSION_DIR/display" "$SESSION_DIR/facts.txt"
}

load_session() {
    if [ ! -f "$SESSION_DIR/display" ] || [ ! -d "$WINEPREFIX" ]; then
        echo "no session: run the prepare step first" >&2
        return 1
    fi
    DISPLAY=$(cat "$SESSION_DIR/display")
    export DISPLAY
    load_facts
}

# --- one scenario ------------------------------------------------------------

# The prefix's display scale (LogPixels), read when its Wine server starts: every
# process of the prefix is ended with it. A scale other than 96 leaves a mark
# in the session, so that the next scenario can set 96 back after a scenario
# that ended before it could.
set_prefix_dpi() {  # dpi
    local key
    for key in 'HKCU\Control Panel\Desktop' 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
        wine reg add "$key" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    done
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    if [ "$1" = 96 ]; then rm -f "$SESSION_DIR/prefix-dpi"; else echo "$1" >"$SESSION_DIR/prefix-dpi"; fi
    use_panel_scale "$1"
}

# Gives the scenario a clean slate: no process of the prefix left, no
# install, the scale of 100 %, and an empty output directory in $OUT.
begin_scenario() {
    SCENARIO=$1
    OUT=$SESSION_DIR/scenarios/$SCENARIO
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    [ -f "$SESSION_DIR/prefix-dpi" ] && set_prefix_dpi 96
    use_panel_scale 96
    rm -rf "$OUT"
    mkdir -p "$OUT"
    uninstall_mixer
    unset "${!MIXER_SIM_@}"
    export MIXER_SIM_OUTPUT_DIR
    MIXER_SIM_OUTPUT_DIR=$(windows_path "$OUT")
    note "== scenario $SCENARIO (output in $OUT)"
}

end_scenario() {
    wineserver -k >/dev/null 2>&1 || true
    if [ "$failures" -ne 0 ]; then
        note "== $SCENARIO: $failures check(s) failed"
        for file in "$OUT/summary.txt" "$OUT/calls.log"; do
            [ -f "$file" ] && { note "--- $file"; head -60 "$file"; }
        done
        return 1
    fi
    note "== $SCENARIO: all checks passed"
}

windows_path() {  # a Unix path as the Windows side sees it, through drive Z:
    local path=$1
    echo "Z:${path//\//\\}"
}

# Puts a library where the uninstall entry of the registry points: the
# directory C:\<name> (a relative path, with slashes), with the given file (or
# nothing) as OndaluxRemote.dll. The entry goes where a 32-bit installer writes
# it, or into the view given as reg's option (/reg:64: the native view).
install_mixer() {  # name [library-file [view-option]]
    local name=$1 library=${2:-} view=("${INSTALLER_VIEW[@]}")
    [ -n "${3:-}" ] && view=("$3")
    local directory=$WINEPREFIX/drive_c/$name
    rm -rf "$directory"
    mkdir -p "$directory"
    [ -n "$library" ] && cp "$library" "$directory/OndaluxRemote.dll"
    wine reg add "$UNINSTALL_KEY" /v "$UNINSTALL_VALUE" /t REG_SZ /d "C:\\${name//\//\\}\\uninst.exe" /f "${view[@]}" \
        >/dev/null 2>&1
}

uninstall_mixer() {
    local view
    for view in "${REGISTRY_VIEWS[@]}"; do
        wine reg delete "$UNINSTALL_KEY" /f ${view:+"$view"} >/dev/null 2>&1 || true
    done
}

SIM_LIBRARY=$BUILD_DIR/mixer-sim/OndaluxRemote.dll
SIM_LIBRARY_NO_UNREGISTER=$BUILD_DIR/mixer-sim-no-unregister/OndaluxRemote.dll
SIM_LIBRARY_WITH_HELPER=$BUILD_DIR/mixer-sim-with-helper/OndaluxRemote.dll
SIM_HELPER=$BUILD_DIR/mixer-sim-with-helper/OndaluxSimHelper.dll
PLANTED_DLL=$BUILD_DIR/tests/system/planted.dll

# Starts the program in the background, its output into $OUT/LOG-NAME.log
# (program.log). PROGRAM_DLL_OVERRIDES, when set, replaces WINEDLLOVERRIDES
# for the program alone (not for the probe).
start_program() {  # [log-name]
    WINEDLLOVERRIDES=${PROGRAM_DLL_OVERRIDES:-$WINEDLLOVERRIDES} wine "$EXE" >"$OUT/${1:-program}.log" 2>&1 </dev/null &
    PROGRAM_PID=$!
}

# Waits for the program to end and sets PROGRAM_EXIT to its exit code, or to
# "running" after the time-out (the program is then left to end_scenario).
wait_program() {  # timeout-seconds
    local deadline=$((SECONDS + $1))
    PROGRAM_EXIT=running
    while kill -0 "$PROGRAM_PID" 2>/dev/null; do
        [ $SECONDS -ge $deadline ] && return
        sleep 0.1
    done
    PROGRAM_EXIT=0
    wait "$PROGRAM_PID" || PROGRAM_EXIT=$?
}

# Installs the simulated mixer (in C:\sim, or as install_mixer's arguments
# say), starts the program with the MIXER_SIM_* settings exported by the
# caller, and waits for the main window, its client area checked.
start_with_mixer() {  # [install_mixer arguments]
    if [ $# -gt 0 ]; then install_mixer "$@"; else install_mixer sim "$SIM_LIBRARY"; fi
    start_program
    local size
    size=$(wait_window 15000)
    if [ -z "$size" ]; then
        fail "the main window did not appear"
        return 1
    fi
    expect_eq "main window up, its client area at $PANEL_DPI DPI" "$PANEL_CLIENT" "$size"
}

probe() {
    wine "$PROBE" "$@" 2>>"$OUT/probe.log" | tr -d '\r'
}

# Prints the client size "W H" once the main window is up.
wait_window() {  # timeout-ms
    probe window "$WINDOW_TITLE" "$1" | sed -n 's/^client: //p'
}

# --- the simulated mixer's record ---------------------------------------------

summary_value() {  # key
    [ -f "$OUT/summary.txt" ] && sed -n "s/^$1: //p" "$OUT/summary.txt" | head -1
}

summary_lines() {  # key
    [ -f "$OUT/summary.txt" ] && sed -n "s/^$1: //p" "$OUT/summary.txt"
}

# Runs the command until it succeeds, every interval, for at most the time-out;
# fails (returns 1, without a check failed) when the time is up.
wait_until() {  # timeout-seconds interval-seconds command...
    local deadline=$((SECONDS + $1)) interval=$2
    shift 2
    until "$@"; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep "$interval"
    done
}

mixer_in_state() {  # state
    [ "$(summary_value state)" = "$1" ]
}

buffers_checked_reach() {  # count
    local checked
    checked=$(summary_value buffers-checked)
    [[ $checked =~ ^[0-9]+$ ]] && [ "$checked" -ge "$1" ]
}

tone_on() {  # pair: the simulator's last segment has the tone there
    summary_lines segment | tail -1 | grep -q " tone $1\$"
}

wait_state() {  # state timeout-seconds
    wait_until "$2" 0.1 mixer_in_state "$1" ||
        { fail "the mixer did not reach state '$1' (it is '$(summary_value state)')"; return 1; }
}

wait_buffers() {  # count timeout-seconds
    wait_until "$2" 0.1 buffers_checked_reach "$1" ||
        { fail "fewer than $1 buffers came back ($(summary_value buffers-checked || echo no summary))"; return 1; }
}

# Waits until the simulator's last segment has the tone on the given pair.
wait_tone() {  # pair timeout-seconds
    wait_until "$2" 0.1 tone_on "$1" ||
        { fail "the tone did not move to $1 (last segment: $(summary_lines segment | tail -1))"; return 1; }
    pass "the tone moved to $1"
}

call_log_lines() {  # regex: the matching lines of the call log, without the time
    [ -f "$OUT/calls.log" ] && sed -E 's/^ *[0-9.]+ //' "$OUT/calls.log" | grep -E "$1"
}

# Waits until the call log has at least COUNT lines that match the regex
# (matched without the time).
wait_call_log() {  # regex count what timeout-seconds
    wait_until "$4" 0.1 call_log_has "$1" "$2" ||
        { fail "$3: $(call_log_lines "$1" | wc -l) line(s) /$1/ in the call log after $4 s, expected $2"; return 1; }
}

call_log_has() {  # regex count: at least that many matching lines
    [ "$(call_log_lines "$1" | wc -l)" -ge "$2" ]
}

# A stop of the timeline held this long ends only when the scenario ends it.
STOP_HELD_MS=600000

# Ends the stop under way, once the scenario has seen what it needed while
# the mixer was away, and waits until the mixer runs again.
resume_mixer() {
    local stops
    stops=$(call_log_lines '^mixer stopped' | wc -l)
    : >"$OUT/resume"
    wait_call_log '^mixer running again' "$stops" "the mixer coming back" 10
}

# The order in which the given calls first appear, e.g. "OLXR_Logout OLXR_AudioCallbackUnregister".
call_order() {
    [ -f "$OUT/calls.log" ] && sed -E 's/^ *[0-9.]+ //' "$OUT/calls.log" | awk '{print $1}' |
        grep -E "^($(tr ' ' '|' <<<"$*"))$" | awk '!seen[$0]++' | paste -sd' ' -
}

# --- what the user sees ------------------------------------------------------

window_id() {
    xdotool search --name "^${WINDOW_TITLE}\$" 2>/dev/null | head -1
}

# A picture of the client area; fails, leaving no file, when the window or
# its picture cannot be had.
screenshot() {  # file
    local id
    rm -f "$1"
    id=$(window_id)
    [ -n "$id" ] && import -window "$id" "$1" 2>>"$OUT/probe.log" && [ -s "$1" ]
}

# The colour of one pixel as #RRGGBB; nothing when the image cannot be read.
pixel() {  # file x y
    local hex
    hex=$(convert "$1" -format "%[hex:p{$2,$3}]" info: 2>/dev/null) && [ -n "$hex" ] && echo "#${hex:0:6}"
}

# The pixels of the given colour in a box of the image. Fails, printing
# nothing, when the image cannot be read or the box does not lie inside it:
# an unreadable picture is never a count of zero.
count_color() {  # file x y w h color(#RRGGBB)
    convert "$1" -crop "$4x$5+$2+$3" +repage txt:- 2>/dev/null | awk -v size="$4,$5" -v color="$6" '
        NR == 1 { split($5, header, ","); if (header[1] "," header[2] != size) { outside = 1; exit 1 }; next }
        toupper($3) == toupper(color) { count++ }
        END { if (outside || NR == 0) exit 1; print count + 0 }'
}

# The text in a box of the image as OCR reads it, on one line: the box cut out,
# grey, three times the size and stretched from its darkest to its lightest
# pixel. Fails when the image cannot be read.
read_text() {  # file x y w h
    local scratch=$OUT/ocr.png
    convert "$1" -crop "$4x$5+$2+$3" +repage -colorspace gray -resize 300% -normalize "$scratch" 2>/dev/null || return 1
    OMP_THREAD_LIMIT=1 tesseract "$scratch" - --psm 7 2>/dev/null | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'
}

click() {  # x y
    xdotool mousemove --window "$(window_id)" "$1" "$2" click 1
}

# The panel as the program must draw it, for each display scale the tests
# use, worked out by hand for the client area that Wine gives the window
# there. At 96 DPI: a row 10 px inside the client's left, top and right
# edges, 50 high, of 8 slots an eighth of the row wide, the last 10 px of
# each a gap; the focus rectangle 4 px inside a button; the status box from
# y 90 to 20 above the bottom. At 144 DPI every length is half as long again.
# Per slot: the left edge of its button, a point of its fill (clear of the
# edge, the focus rectangle and the label), its centre, where a click goes,
# and the box inside the focus rectangle where its label is read.
use_panel_scale() {  # dpi: 96 or 144
    PANEL_DPI=$1
    case $1 in
    96)
        PANEL_CLIENT="794 175"
        PANEL_WINDOW="800 200"
        SLOT_LEFT=(10 106 202 298 394 490 586 682)
        BUTTON_TOP=10 BUTTON_WIDTH=86 BUTTON_HEIGHT=50
        SLOT_FILL_X=(18 114 210 306 402 498 594 690) SLOT_FILL_Y=18
        SLOT_CENTER=(53 149 245 341 437 533 629 725) SLOT_CENTER_Y=35
        LABEL_LEFT=(16 112 208 304 400 496 592 688) LABEL_TOP=16 LABEL_WIDTH=74 LABEL_HEIGHT=38
        GAP_POINT="101 35"                # the middle of the gap after slot 0
        BANNER_POINTS=(18 101 397 776) BANNER_Y=18
        BANNER_TEXT_BOX="15 15 764 40"
        STATUS_BOX="10 90 774 65"         # left top width height
        STATUS_FILL="15 95"
        STATUS_TEXT_BOX="15 95 764 55"
        BACKGROUND_POINT="3 3"
        ;;
    144)
        PANEL_CLIENT="1191 263"           # 794 x 175 scaled, as the program sizes it
        PANEL_WINDOW="1197 297"
        SLOT_LEFT=(15 160 305 450 595 740 885 1030)
        BUTTON_TOP=15 BUTTON_WIDTH=130 BUTTON_HEIGHT=75
        SLOT_FILL_X=(27 172 317 462 607 752 897 1042) SLOT_FILL_Y=27
        SLOT_CENTER=(80 225 370 515 660 805 950 1095) SLOT_CENTER_Y=52
        LABEL_LEFT=(24 169 314 459 604 749 894 1039) LABEL_TOP=24 LABEL_WIDTH=112 LABEL_HEIGHT=57
        GAP_POINT="152 52"
        BANNER_POINTS=(27 152 597 1167) BANNER_Y=27
        BANNER_TEXT_BOX="22 22 1147 61"
        STATUS_BOX="15 135 1161 98"
        STATUS_FILL="22 142"
        STATUS_TEXT_BOX="22 142 1147 84"
        BACKGROUND_POINT="5 5"
        ;;
    *)
        echo "no table of the panel at $1 DPI (96 or 144)" >&2
        return 1
        ;;
    esac
}

slot_center_x() {  # slot
    echo "${SLOT_CENTER[$1]}"
}

# The location a screen reader must get for a strip's button, relative to the client.
slot_location() {  # slot
    echo "${SLOT_LEFT[$1]} $BUTTON_TOP $BUTTON_WIDTH $BUTTON_HEIGHT"
}

# The colour for one letter of a panel expectation: S selected, T strip, E empty.
slot_color() {  # letter
    case $1 in
    S) echo "$COLOR_SELECTED" ;;
    T) echo "$COLOR_STRIP" ;;
    E) echo "$COLOR_FRAME" ;;
    esac
}

# Whether the picture shows the panel state at its fill points: "banner"
# (the banner's fill across the row, the gap after slot 0 included), or one of
# S/T/E per slot with the gap after slot 0 black.
shows_panel() {  # file expectation
    local x i
    if [ "$2" = banner ]; then
        for x in "${BANNER_POINTS[@]}"; do
            [ "$(pixel "$1" "$x" "$BANNER_Y")" = "$COLOR_STRIP" ] || return 1
        done
        return 0
    fi
    for i in 0 1 2 3 4 5 6 7; do
        [ "$(pixel "$1" "${SLOT_FILL_X[$i]}" "$SLOT_FILL_Y")" = "$(slot_color "${2:$i:1}")" ] || return 1
    done
    # shellcheck disable=SC2086
    [ "$(pixel "$1" $GAP_POINT)" = "$COLOR_BLACK" ]
}

# Takes pictures until one shows the panel state (see shows_panel); that one
# stays in the file.
wait_panel() {  # file expectation timeout-seconds
    wait_until "$3" 0.2 shot_shows_panel "$1" "$2" ||
        { fail "the panel did not come to show '$2' within $3 s"; return 1; }
}

shot_shows_panel() {  # file expectation
    screenshot "$1" && shows_panel "$1" "$2"
}

# Takes pictures until the slot's fill is the given colour.
wait_slot_color() {  # slot color timeout-seconds
    local shot=$OUT/poll.png
    wait_until "$3" 0.2 shot_shows_slot_color "$shot" "$1" "$2" ||
        { fail "slot $1 did not turn $2 (it is $(pixel "$shot" "${SLOT_FILL_X[$1]}" "$SLOT_FILL_Y"))"; return 1; }
}

shot_shows_slot_color() {  # file slot color
    screenshot "$1" && [ "$(pixel "$1" "${SLOT_FILL_X[$2]}" "$SLOT_FILL_Y")" = "$3" ]
}

# Checks a text box of the picture: OCR reads the text, and pixels of the
# text's colour are in it.
check_text() {  # what file "x y w h" text color
    local box count
    read -r -a box <<<"$3"
    expect_eq "$1 reads" "$4" "$(read_text "$2" "${box[@]}")"
    if ! count=$(count_color "$2" "${box[@]}" "$5"); then
        fail "$1: $2 cannot be read"
    elif [ "$count" -gt 0 ]; then
        pass "$1 drawn in $5"
    else
        fail "$1: no pixel in $5"
    fi
}

# Checks one picture of the panel: the background, the fill of every slot
# (selected, strip, frame for empty) and its label, or the banner and its
# text; the gap; the status box and its text. The labels are those of the
# mixer type's layout.
check_panel() {  # file expectation("banner" or S/T/E per slot) [mixer-type]
    local file=$1 expected=$2 type=${3:-} i x letter label interior
    # shellcheck disable=SC2086
    expect_eq "background above the row" "$COLOR_BLACK" "$(pixel "$file" $BACKGROUND_POINT)"
    # shellcheck disable=SC2086
    expect_eq "status box fill" "$COLOR_FRAME" "$(pixel "$file" $STATUS_FILL)"
    check_text "the status line" "$file" "$STATUS_TEXT_BOX" "$(fact status.text)" "$COLOR_STATUS_TEXT"
    if [ "$expected" = banner ]; then
        for x in "${BANNER_POINTS[@]}"; do
            expect_eq "banner fill at x=$x" "$COLOR_STRIP" "$(pixel "$file" "$x" "$BANNER_Y")"
        done
        check_text "the banner" "$file" "$BANNER_TEXT_BOX" "$(fact banner.text)" "$COLOR_LABEL_TEXT"
        return
    fi
    for i in 0 1 2 3 4 5 6 7; do
        letter=${expected:$i:1}
        expect_eq "slot $i fill" "$(slot_color "$letter")" "$(pixel "$file" "${SLOT_FILL_X[$i]}" "$SLOT_FILL_Y")"
        if [ "$letter" = E ]; then
            interior=$(count_color "$file" "${LABEL_LEFT[$i]}" "$LABEL_TOP" "$LABEL_WIDTH" "$LABEL_HEIGHT" "$COLOR_FRAME")
            expect_eq "slot $i empty: all of it the frame's colour" $((LABEL_WIDTH * LABEL_HEIGHT)) "${interior:-unreadable}"
            continue
        fi
        label=$(strip_label "$type" "$i")
        check_text "slot $i label" "$file" "${LABEL_LEFT[$i]} $LABEL_TOP $LABEL_WIDTH $LABEL_HEIGHT" "$label" \
            "$([ "$letter" = S ] && echo "$COLOR_SELECTED_TEXT" || echo "$COLOR_LABEL_TEXT")"
    done
    # shellcheck disable=SC2086
    expect_eq "gap between slots 0 and 1" "$COLOR_BLACK" "$(pixel "$file" $GAP_POINT)"
}

# Closes the main window as the user would and checks the orderly end: exit
# code 0, logout before unregistration, the stream closed, the verdict pass.
close_and_check() {
    probe close "$WINDOW_TITLE" >/dev/null
    wait_program 20
    expect_eq "exit code after closing the window" 0 "$PROGRAM_EXIT"
    expect_eq "logout comes before unregistration" "OLXR_Logout OLXR_AudioCallbackUnregister" \
        "$(call_order OLXR_Logout OLXR_AudioCallbackUnregister)"
    expect_eq "mixer record after the client left" unregistered "$(summary_value state)"
    expect_verdict pass
}

# The simulated mixer's verdict, the summary's last line: "result: pass", or
# "result: fail: " with its reasons, which the regex must find. A summary
# that is missing or unreadable fails either way.
expect_verdict() {  # pass | fail reason-regex
    local result
    result=$(tail -n 1 "$OUT/summary.txt" 2>/dev/null)
    if [ "$1" = pass ]; then
        expect_eq "the simulator's verdict" "result: pass" "$result"
    else
        expect_match "the simulator's verdict: fail, $2" "^result: fail: .*$2" "$result"
    fi
}

# The tone's whole record: no violation, and the given segments exactly.
check_segments() {  # expected segments, one per line
    expect_eq "violations" 0 "$(summary_value violations)"
    expect_eq "segments" "$1" "$(summary_lines segment)"
}
