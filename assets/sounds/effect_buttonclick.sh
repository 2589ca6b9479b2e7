# The button click: a short soft "tok" falling in pitch, with a quiet overtone. Also the sound of a piece going
# back to the tray.
. "$(dirname "$0")/common.sh" "$@"
tone 0 0.07 0.6 0.06 sine 1500:650
tone 0 0.04 0.18 0.035 sine 3100:1500
mixdown click.wav lowpass 6000 highpass 180
encode click.wav
