# A level solved or a new record: a bright arpeggio up to a ringing major chord.
. "$(dirname "$0")/common.sh" "$@"
tone 0.00 0.3 0.35 0.25 pluck C5
tone 0.09 0.3 0.35 0.25 pluck E5
tone 0.18 0.3 0.35 0.25 pluck G5
tone 0.27 1.1 0.36 1.0 pluck C6
tone 0.27 1.1 0.3 1.0 pluck G5
tone 0.27 1.1 0.28 1.0 pluck E5
tone 0.27 1.1 0.1 1.0 sine 523.25
tone 0.27 1.1 0.08 1.0 sine 1046.5
tone 0.27 1.1 0.08 1.0 sine 659.25
mixdown win.wav lowpass 7000 highpass 120 reverb 40 50 70 pad 0 0.2
encode win.wav
