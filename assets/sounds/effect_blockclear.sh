# Lines clear: a bright three-note chime climbing up, with a little shimmer and room.
. "$(dirname "$0")/common.sh" "$@"
tone 0.00 0.45 0.35 0.4 pluck E5
tone 0.07 0.45 0.35 0.4 pluck G5
tone 0.14 0.55 0.38 0.5 pluck C6
tone 0.00 0.3 0.12 0.28 sine 1318.5
tone 0.07 0.3 0.12 0.28 sine 1568
tone 0.14 0.45 0.14 0.42 sine 2093
mixdown chime.wav lowpass 7000 highpass 200 reverb 35 50 60 pad 0 0.2
encode chime.wav
