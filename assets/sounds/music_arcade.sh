# Arcade music: a lighter, moving loop of 9.6 s (100 beats a minute, Am - F - C - G): plucked bass on the beat,
# an arpeggio in eighths and a soft pad.
. "$(dirname "$0")/common.sh" "$@"
BAR=2.4
E=0.3
bar=0
for chord in "A3 C4 E4 A4" "F3 A3 C4 F4" "C4 E4 G4 C5" "G3 B3 D4 G4"; do
    t=$(awk "BEGIN { print $bar * $BAR }")
    set -- $chord
    for pitch in "$2" "$3" "$4"; do
        tone "$t" 2.6 0.06 1.2 sine "$pitch"
    done
    root=$(echo "$1" | sed 's/[0-9]$/2/')
    notes "$t" 0.6 0.5 0.26 0.4 pluck "$root" "$root" "$root" "$root"
    notes "$t" $E 0.6 0.18 0.5 pluck "$1" "$2" "$3" "$4" "$3" "$2" "$3" "$4"
    bar=$((bar + 1))
done
mixdown mix.wav lowpass 5500 highpass 60 reverb 40 50 70 pad 0 2.5
encode_loop mix.wav 9.6
