# A piece settles on the board: a soft wooden knock with a short ring.
. "$(dirname "$0")/common.sh" "$@"
tone 0 0.16 0.7 0.14 sine 330:170
tone 0 0.2 0.25 0.18 pluck G4
tone 0 0.05 0.12 0.045 sine 900:500
mixdown drop.wav lowpass 3500 highpass 90
encode drop.wav
