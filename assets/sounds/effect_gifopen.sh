# The gift opens: a soft rising swell into a sparkling arpeggio.
. "$(dirname "$0")/common.sh" "$@"
tone 0.00 0.45 0.22 0.1 sine 300:1200
tone 0.00 0.45 0.1 0.1 sine 600:2400
tone 0.30 0.5 0.3 0.45 pluck C6
tone 0.38 0.5 0.3 0.45 pluck E6
tone 0.46 0.5 0.3 0.45 pluck G6
tone 0.54 0.6 0.32 0.55 pluck C7
tone 0.30 0.7 0.1 0.6 sine 1046.5
tone 0.54 0.6 0.1 0.55 sine 2093
mixdown gift.wav fade q 0.15 0 0 lowpass 8000 highpass 200 reverb 45 50 70 pad 0 0.25
encode gift.wav
