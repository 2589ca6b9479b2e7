# Puzzle music: slower and dreamy, 16 s (60 beats a minute, F - C - Dm - Bb), long pad chords and a sparse
# high melody, room to think.
. "$(dirname "$0")/common.sh" "$@"
BAR=4
bar=0
for chord in "F3 A3 C4 F4" "C3 G3 C4 E4" "D3 A3 D4 F4" "A#2 F3 A#3 D4"; do
    t=$(awk "BEGIN { print $bar * $BAR }")
    set -- $chord
    for pitch in "$@"; do
        tone "$t" 4.3 0.07 2.2 sine "$pitch"
    done
    tone "$t" 3.5 0.2 2.8 pluck "$1"
    bar=$((bar + 1))
done
notes 0.5 1.0 1.4 0.17 1.2 pluck A5 - C6 F5 G5 - E5 - F5 - D5 A5 F5 - D5 -
mixdown mix.wav lowpass 4500 highpass 50 reverb 60 50 90 pad 0 4
encode_loop mix.wav 16
