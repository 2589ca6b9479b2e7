# Helpers of the sound recipes (sourced by each one: . "$(dirname "$0")/common.sh" "$@").
# A recipe is run as: sh RECIPE OUT.ogg WORKDIR SOX OGGENC. It builds voices with `tone`, mixes them with `mixdown`,
# shapes the mix and hands it to `encode` (or `encode_loop` for music, which wraps the tail of the mix back onto
# its start, so the loop plays on without a gap or a click).
set -eu
OUT=$1
WORK=$2
SOX=$3
OGGENC=$4
RATE=44100
rm -f "$WORK"/*.wav
VOICE=0

# tone START DUR AMP FADEOUT SYNTH...: one voice (a sox synth type and frequency, e.g. "sine 440" or
# "pluck C5"), with a quick fade in and FADEOUT seconds of fade out, placed START seconds into the mix.
tone() {
    start=$1; dur=$2; amp=$3; fadeout=$4; shift 4
    VOICE=$((VOICE + 1))
    "$SOX" -r $RATE -c 1 -n "$WORK/v$VOICE.wav" synth "$dur" "$@" fade q 0.004 "$dur" "$fadeout" vol "$amp" \
        pad "$start" 0
}

# mixdown FILE [EFFECTS...]: every voice added (at half level, to leave headroom) into FILE, then the effects.
mixdown() {
    file=$1; shift
    inputs=""
    i=1
    while [ $i -le $VOICE ]; do
        inputs="$inputs -v 0.5 $WORK/v$i.wav"
        i=$((i + 1))
    done
    # shellcheck disable=SC2086
    "$SOX" -m $inputs "$WORK/$file" "$@"
}

# vorbis WAV QUALITY: the finished mix as Ogg Vorbis. sox's own Vorbis writer gives every file a random stream
# serial number, so the same recipe built twice differed; oggenc with a fixed serial makes the same bytes.
vorbis() {
    "$OGGENC" --quiet -q "$2" -s 1 -o "$OUT" "$1" 2>"$WORK/oggenc.log" || { cat "$WORK/oggenc.log" >&2; exit 1; }
}

# encode FILE: a short effect, normalised a little below full scale, as Ogg Vorbis.
encode() {
    "$SOX" "$WORK/$1" -e floating-point -b 32 "$WORK/final.wav" gain -n -2
    vorbis "$WORK/final.wav" 5
}

# encode_loop FILE SECONDS: the first SECONDS of FILE with everything after them mixed back onto the start.
encode_loop() {
    samples=$(awk "BEGIN { printf \"%d\", $2 * $RATE }")
    "$SOX" "$WORK/$1" "$WORK/head.wav" trim 0 "${samples}s"
    "$SOX" "$WORK/$1" "$WORK/tail.wav" trim "${samples}s"
    "$SOX" -m -v 1 "$WORK/head.wav" -v 1 "$WORK/tail.wav" "$WORK/loop.wav" trim 0 "${samples}s"
    "$SOX" "$WORK/loop.wav" -e floating-point -b 32 "$WORK/final.wav" gain -n -4
    vorbis "$WORK/final.wav" 4
}

# notes START STEP DUR AMP FADEOUT TYPE NOTE...: one voice per note, STEP seconds apart from START ("-" rests).
notes() {
    at=$1; step=$2; len=$3; level=$4; fo=$5; kind=$6; shift 6
    for name in "$@"; do
        if [ "$name" != "-" ]; then
            tone "$at" "$len" "$level" "$fo" "$kind" "$name"
        fi
        at=$(awk "BEGIN { print $at + $step }")
    done
}
