# Menu music: a calm loop of 12.8 s (75 beats a minute, four bars C - Am - F - G): soft pad chords, a plucked
# arpeggio in eighths and a low root on every bar.
. "$(dirname "$0")/common.sh" "$@"
BAR=3.2
E=0.4
bar=0
for chord in "C4 E4 G4 C5" "A3 E4 A4 C5" "F3 C4 F4 A4" "G3 D4 G4 B4"; do
    t=$(awk "BEGIN { print $bar * $BAR }")
    set -- $chord
    for pitch in "$@"; do
        tone "$t" 3.4 0.08 1.6 sine "$pitch"
    done
    tone "$t" 3.0 0.22 2.2 pluck "$(echo "$1" | sed 's/[0-9]$/2/')"
    notes "$t" $E 0.9 0.2 0.8 pluck "$2" "$3" "$4" "$3" "$2" "$3" "$4" "$1"
    bar=$((bar + 1))
done
mixdown mix.wav lowpass 5000 highpass 60 reverb 50 50 80 pad 0 3
encode_loop mix.wav 12.8
