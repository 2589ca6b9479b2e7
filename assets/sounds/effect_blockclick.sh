# A piece is picked up: a quick rising blip, like lifting something light.
. "$(dirname "$0")/common.sh" "$@"
tone 0 0.11 0.5 0.08 sine 520:980
tone 0.01 0.09 0.15 0.07 sine 1040:1960
mixdown pick.wav lowpass 5000 highpass 150
encode pick.wav
