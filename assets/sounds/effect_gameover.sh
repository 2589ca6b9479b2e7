# The arcade game ends: three gentle falling notes and a soft low chord, more "well played" than "you lost".
. "$(dirname "$0")/common.sh" "$@"
tone 0.00 0.35 0.4 0.3 pluck G4
tone 0.00 0.35 0.14 0.3 sine 392
tone 0.22 0.35 0.4 0.3 pluck E4
tone 0.22 0.35 0.14 0.3 sine 329.6
tone 0.44 0.9 0.42 0.8 pluck C4
tone 0.44 0.9 0.16 0.8 sine 261.6
tone 0.44 0.9 0.1 0.8 sine 196
mixdown over.wav lowpass 4000 highpass 80 reverb 40 50 60 pad 0 0.2
encode over.wav
