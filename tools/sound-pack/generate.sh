#!/usr/bin/env bash
# Builds the shipped sound effects from nothing but sox's synthesizers and effects:
#   resources/"KRV vantro sesler"/*.mp3  (44.1 kHz stereo MP3, encoded with lame)
#   resources/ses-efektler/*.wav         (44.1 kHz 16-bit stereo WAV)
# Reproducible: sox runs with -R (fixed random seeds) and lame writes no tags, so the same
# tools give the same files. Usage: tools/sound-pack/generate.sh [resources-dir]
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
RES="${1:-$ROOT/resources}"
PACK="$RES/KRV vantro sesler"
EFFECTS="$RES/ses-efektler"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

for tool in sox lame; do
  command -v "$tool" >/dev/null || { echo "generate.sh: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done
mkdir -p "$PACK" "$EFFECTS"
rm -f "$PACK"/*.mp3 "$EFFECTS"/*.wav

RATE=44100
SOX=(sox -R -V1)
n=0

# tone OUT DUR TYPE FREQ [effects...]: one mono voice.
tone() {
  local out=$1 dur=$2 type=$3 freq=$4
  shift 4
  "${SOX[@]}" -n -r $RATE -c 1 -b 16 "$out" synth "$dur" "$type" "$freq" "$@"
}

# chord OUT DUR TYPE "F1 F2 ..." [effects...]: several voices of one type summed to mono.
chord() {
  local out=$1 dur=$2 type=$3 freqs=($4)
  shift 4
  local args=()
  for f in "${freqs[@]}"; do args+=("$type" "$f"); done
  "${SOX[@]}" -n -r $RATE -c ${#freqs[@]} -b 16 "$WORK/voices.wav" synth "$dur" "${args[@]}"
  "${SOX[@]}" "$WORK/voices.wav" -c 1 "$out" remix - "$@"
}

# noise OUT DUR COLOUR [effects...]
noise() {
  local out=$1 dur=$2 colour=$3
  shift 3
  "${SOX[@]}" -n -r $RATE -c 1 -b 16 "$out" synth "$dur" "$colour" "$@"
}

# notes OUT STEP DUR TYPE "F1 F2 ..." [effects per note...]: a sequence, one note every STEP s.
notes() {
  local out=$1 step=$2 dur=$3 type=$4 freqs=($5)
  shift 5
  local parts=() i=0
  for f in "${freqs[@]}"; do
    local part="$WORK/note_$i.wav"
    local at
    at=$(awk -v i=$i -v s="$step" 'BEGIN { printf "%.4f", i * s }')
    tone "$part" "$dur" "$type" "$f" "$@" pad "$at"
    parts+=("$part")
    i=$((i + 1))
  done
  mixdown "$out" "${parts[@]}"
}

# at IN START OUT: the sound delayed by START seconds.
at() { "${SOX[@]}" "$1" "$3" pad "$2"; }

# mixdown OUT IN... : sums the inputs (sox scales them so nothing clips).
mixdown() {
  local out=$1
  shift
  if (($# == 1)); then cp "$1" "$out"; else "${SOX[@]}" -m "$@" "$out"; fi
}

# join OUT IN...: one after another.
join() {
  local out=$1
  shift
  "${SOX[@]}" "$@" "$out"
}

# Every sound is built as mono at 44.1 kHz; it becomes stereo first, so that effects which
# work out the length (fade to the end) see the stream they act on.
# finish NAME IN [effects...]: stereo, levelled to -1 dBFS peak, click-free ends, into the pack.
finish() {
  local name=$1 in=$2
  shift 2
  "${SOX[@]}" "$in" -b 16 "$WORK/final.wav" remix 1 1 "$@" fade t 0.004 0 0.02 gain -n -1
  lame --quiet --noreplaygain -b 128 -q 2 "$WORK/final.wav" "$PACK/$name.mp3"
  n=$((n + 1))
}

# effect NAME IN [effects...]: the same into the WAV folder.
effect() {
  local name=$1 in=$2
  shift 2
  "${SOX[@]}" "$in" -b 16 "$EFFECTS/$name.wav" remix 1 1 "$@" fade t 0.004 0 0.02 gain -n -1
}

W="$WORK"
BELL=(fade l 0 1.6 1.55)
ROOM=(pad 0 0.6 reverb 45 50 70)
HALL=(pad 0 1.2 reverb 70 40 100 100 20)

# --- chimes and bells -------------------------------------------------------------------
notes $W/a.wav 0.12 0.9 sine "1047 1319 1568" fade l 0 0.9 0.85
finish "chime-up-3-nota" $W/a.wav "${ROOM[@]}"
notes $W/a.wav 0.12 0.9 sine "1568 1319 1047" fade l 0 0.9 0.85
finish "chime-down-3-nota" $W/a.wav "${ROOM[@]}"
chord $W/a.wav 1.6 sine "1319 2637 3956" "${BELL[@]}"
finish "bell-ding" $W/a.wav "${ROOM[@]}"
notes $W/a.wav 0.45 1.2 sine "659 523" fade l 0 1.2 1.1
finish "doorbell-ding-dong" $W/a.wav "${ROOM[@]}"
chord $W/a.wav 2.4 sine "2093 2637 3136 4186" fade l 0 2.4 2.3 tremolo 6 30
finish "crystal-chime" $W/a.wav "${HALL[@]}"
chord $W/a.wav 2.0 sine "3000 4270 5870" fade l 0 2 1.95
finish "triangle-ting" $W/a.wav "${ROOM[@]}"
notes $W/a.wav 0.05 0.6 pluck "523 587 659 698 784 880 988 1047 1175 1319 1397 1568 1760 1976 2093"
finish "magic-harp-glissando" $W/a.wav "${HALL[@]}"
notes $W/a.wav 0.045 0.35 sine "2637 3520 2960 3951 3136 4186 3322 4699" fade l 0 0.35 0.33
finish "sparkle-glitter" $W/a.wav "${HALL[@]}"
notes $W/a.wav 0.22 0.7 pluck "1047 1319 1568 1319 1760 1568 2093" fade l 0 0.7 0.65
finish "music-box-melodi" $W/a.wav "${ROOM[@]}"
notes $W/notif.wav 0.1 0.5 sine "1568 2093" fade l 0 0.5 0.48
finish "notification-pop" $W/notif.wav pad 0 0.2 reverb 30
notes $W/a.wav 0.09 0.8 triangle "784 988 1175 1568" fade l 0 0.8 0.75
finish "hediye-geldi-chime" $W/a.wav "${HALL[@]}"
notes $W/a.wav 0.14 0.6 sine "880 1319" fade l 0 0.6 0.58
finish "takip-bildirimi" $W/a.wav "${ROOM[@]}"
notes $W/a.wav 0.08 0.5 sine "1175 1480 1760 2349" fade l 0 0.5 0.48
finish "kalp-parilti" $W/a.wav "${HALL[@]}"
chord $W/a.wav 3.0 sine "262 330 392 523" fade l 0.05 3 2.9 tremolo 4 20
finish "soft-pad-chord" $W/a.wav "${HALL[@]}"

# --- coins and rewards ------------------------------------------------------------------
tone $W/c1.wav 0.07 square 988
tone $W/c2.wav 0.45 square 1319 fade l 0 0.45 0.44
join $W/a.wav $W/c1.wav $W/c2.wav
cp $W/a.wav $W/coin.wav
finish "coin-pickup" $W/coin.wav lowpass 6000
at $W/coin.wav 0.16 $W/b.wav
mixdown $W/a.wav $W/coin.wav $W/b.wav
finish "coin-double" $W/a.wav lowpass 6000
parts=()
for i in 0 1 2 3 4 5 6 7 8; do
  "${SOX[@]}" $W/coin.wav $W/cs_$i.wav speed "$(awk -v i=$i 'BEGIN { printf "%.3f", 0.85 + (i * 37 % 9) * 0.05 }')" \
    pad "$(awk -v i=$i 'BEGIN { printf "%.3f", i * 0.11 + (i * 13 % 5) * 0.01 }')"
  parts+=($W/cs_$i.wav)
done
mixdown $W/a.wav "${parts[@]}"
finish "coin-shower" $W/a.wav lowpass 7000 pad 0 0.3 reverb 25
noise $W/n.wav 0.12 whitenoise highpass 2500 fade l 0 0.12 0.11
chord $W/b.wav 1.4 sine "2637 3520 5274" fade l 0 1.4 1.35
at $W/b.wav 0.08 $W/c.wav
mixdown $W/a.wav $W/n.wav $W/c.wav
finish "kasa-ka-ching" $W/a.wav "${ROOM[@]}"
notes $W/a.wav 0.07 0.12 square "523 659 784 1047 659 784 1047 1319 784 1047 1319 1568" fade t 0 0.12 0.05
chord $W/b.wav 1.5 sine "2093 2637 3136" fade l 0 1.5 1.45
at $W/b.wav 0.84 $W/c.wav
mixdown $W/d.wav $W/a.wav $W/c.wav
finish "jackpot" $W/d.wav lowpass 7000 "${ROOM[@]}"
notes $W/a.wav 0.06 0.3 triangle "1319 1568 2093 2637" fade l 0 0.3 0.28
finish "bonus-bling" $W/a.wav "${ROOM[@]}"
notes $W/a.wav 0.11 0.13 square "1319 1568 2637 2093 2349 3136" fade t 0 0.13 0.04
finish "extra-life-1up" $W/a.wav lowpass 6500

# --- level-ups and success --------------------------------------------------------------
notes $W/a.wav 0.08 0.25 square "523 659 784 1047" fade t 0 0.25 0.1
tone $W/b.wav 0.8 square 1047 fade l 0 0.8 0.7
at $W/b.wav 0.32 $W/c.wav
mixdown $W/d.wav $W/a.wav $W/c.wav
finish "level-up-arpej" $W/d.wav lowpass 5000 "${ROOM[@]}"
tone $W/a.wav 0.6 sine 300:1500 fade t 0.02 0.6 0.1
notes $W/b.wav 0.07 0.4 triangle "1047 1319 1568 2093" fade l 0 0.4 0.38
at $W/b.wav 0.5 $W/c.wav
mixdown $W/d.wav $W/a.wav $W/c.wav
finish "level-up-sweep" $W/d.wav "${ROOM[@]}"
tone $W/a.wav 0.7 square 200:1200 tremolo 18 60 fade t 0 0.7 0.15
finish "power-up" $W/a.wav lowpass 4000 "${ROOM[@]}"
notes $W/a.wav 0.11 1.0 pluck "523 659 784 1047"
finish "basari-jingle" $W/a.wav "${HALL[@]}"
notes $W/a.wav 0.1 0.22 sawtooth "784 988 1175" fade t 0 0.22 0.06 lowpass 3000
chord $W/b.wav 1.4 sawtooth "784 988 1175 1568" lowpass 2800 fade l 0 1.4 1.2
at $W/b.wav 0.3 $W/c.wav
mixdown $W/d.wav $W/a.wav $W/c.wav
finish "achievement-unlocked" $W/d.wav "${HALL[@]}"
tone $W/a.wav 0.35 sine 440:880 fade t 0 0.35 0.1
tone $W/b.wav 0.5 sine 880:1760 fade l 0 0.5 0.4
join $W/c.wav $W/a.wav $W/b.wav
finish "rise-and-shine" $W/c.wav "${ROOM[@]}"

# --- fanfares ----------------------------------------------------------------------------
brass=(lowpass 2400 overdrive 4 20)
notes $W/a.wav 0.16 0.18 sawtooth "392 523 659" fade t 0.01 0.18 0.05 "${brass[@]}"
chord $W/b.wav 1.3 sawtooth "392 523 659 784" fade t 0.02 1.3 0.6 "${brass[@]}" tremolo 5 15
at $W/b.wav 0.48 $W/c.wav
mixdown $W/d.wav $W/a.wav $W/c.wav
finish "fanfare-kisa" $W/d.wav "${HALL[@]}"
notes $W/a.wav 0.13 0.11 sawtooth "392 392 392" fade t 0.005 0.11 0.03 "${brass[@]}"
chord $W/b.wav 1.6 sawtooth "523 659 784" fade t 0.02 1.6 0.8 "${brass[@]}" tremolo 5 12
at $W/b.wav 0.39 $W/c.wav
mixdown $W/d.wav $W/a.wav $W/c.wav
finish "fanfare-zafer" $W/d.wav "${HALL[@]}"
chord $W/a.wav 0.5 sawtooth "262 330 392" fade t 0.02 0.5 0.1 "${brass[@]}"
chord $W/b.wav 0.5 sawtooth "294 370 440" fade t 0.02 0.5 0.1 "${brass[@]}"
chord $W/c.wav 1.8 sawtooth "330 415 494 659" fade t 0.02 1.8 1 "${brass[@]}"
join $W/d.wav $W/a.wav $W/b.wav $W/c.wav
finish "fanfare-kraliyet" $W/d.wav "${HALL[@]}"
notes $W/a.wav 0.2 0.22 sawtooth "523 523 659 523 784" fade t 0.01 0.22 0.05 lowpass 3000
finish "trumpet-call" $W/a.wav "${HALL[@]}"
chord $W/a.wav 0.18 sawtooth "523 659 784" fade t 0.01 0.18 0.04 "${brass[@]}"
chord $W/b.wav 1.4 sawtooth "523 659 784 1047" fade t 0.01 1.4 1.0 "${brass[@]}"
join $W/c.wav $W/a.wav $W/b.wav
finish "ta-da" $W/c.wav "${HALL[@]}"
notes $W/a.wav 0.15 0.16 square "659 659 659 523 659 784" fade t 0.005 0.16 0.05 lowpass 3500
finish "abone-fanfari" $W/a.wav "${ROOM[@]}"

# --- stingers ----------------------------------------------------------------------------
chord $W/a.wav 3.0 sawtooth "65 98 131 196" lowpass 900 fade t 1.2 3 1.2
finish "stinger-dramatik" $W/a.wav "${HALL[@]}"
chord $W/a.wav 3.0 sawtooth "220 233 311" lowpass 1800 tremolo 9 70 fade t 0.6 3 1.2
finish "stinger-gerilim" $W/a.wav "${HALL[@]}"
tone $W/a.wav 2.5 sawtooth 220:55 lowpass 700 fade t 0.05 2.5 1.5
noise $W/b.wav 2.5 brownnoise lowpass 400 fade t 0.8 2.5 1.5
mixdown $W/c.wav $W/a.wav $W/b.wav
finish "stinger-korku" $W/c.wav "${HALL[@]}"
notes $W/a.wav 0.55 0.5 sawtooth "98 92 73" lowpass 700 fade l 0 0.5 0.45 overdrive 6
finish "dun-dun-dun" $W/a.wav "${HALL[@]}"
tone $W/a.wav 0.25 sine 160:520 fade t 0 0.25 0.05
tone $W/b.wav 0.45 sine 520:180 tremolo 22 50 fade l 0 0.45 0.4
join $W/c.wav $W/a.wav $W/b.wav
finish "comedy-boing" $W/c.wav
chord $W/a.wav 1.2 sine "880 1320" fade l 0 1.2 1.1 tremolo 12 40
finish "reveal-shimmer" $W/a.wav "${HALL[@]}"

# --- whooshes ----------------------------------------------------------------------------
noise $W/a.wav 0.6 pinknoise band -n 1400 900 fade q 0.3 0.6 0.3 bend 0,600,0.4
finish "whoosh-hizli" $W/a.wav
noise $W/a.wav 1.4 pinknoise band -n 900 700 fade q 0.7 1.4 0.7
finish "whoosh-yavas" $W/a.wav pad 0 0.3 reverb 30
noise $W/a.wav 0.8 pinknoise band -n 800 500 fade q 0.6 0.8 0.2 bend 0,1200,0.7
finish "swoosh-up" $W/a.wav
noise $W/a.wav 0.8 pinknoise band -n 2200 900 fade q 0.2 0.8 0.6 bend 0,-1200,0.7
finish "swoosh-down" $W/a.wav
noise $W/a.wav 2.5 brownnoise band -n 500 400 tremolo 0.8 70 fade q 0.8 2.5 1
finish "ruzgar-esintisi" $W/a.wav
noise $W/a.wav 0.3 whitenoise band -n 3000 1500 fade q 0.1 0.3 0.2
finish "swipe-transition" $W/a.wav
noise $W/a.wav 2.0 brownnoise lowpass 1800 fade q 0.3 2 1.2 bend 0,900,1.6
finish "roket-kalkis" $W/a.wav pad 0 0.3 reverb 30

# --- drums and hits ----------------------------------------------------------------------
tone $W/kick.wav 0.4 sine 150:40 fade l 0 0.4 0.38
finish "davul-kick" $W/kick.wav
noise $W/sn1.wav 0.22 whitenoise highpass 1200 fade l 0 0.22 0.21
tone $W/sn2.wav 0.12 triangle 200:160 fade l 0 0.12 0.11
mixdown $W/snare.wav $W/sn1.wav $W/sn2.wav
finish "trampet-snare" $W/snare.wav pad 0 0.2 reverb 25
noise $W/hat.wav 0.09 whitenoise highpass 7000 fade l 0 0.09 0.085
finish "hi-hat" $W/hat.wav pad 0 0.25 reverb 20
noise $W/crash.wav 2.6 whitenoise highpass 3000 fade l 0 2.6 2.55
finish "zil-crash" $W/crash.wav "${ROOM[@]}"
notes $W/a.wav 0.18 0.35 sine "200:90 160:70 120:55" fade l 0 0.35 0.33
finish "tom-fill" $W/a.wav "${ROOM[@]}"
parts=()
for i in $(seq 0 23); do
  "${SOX[@]}" $W/snare.wav $W/roll_$i.wav vol "$(awk -v i=$i 'BEGIN { printf "%.3f", 0.25 + i * 0.03 }')" \
    pad "$(awk -v i=$i 'BEGIN { printf "%.3f", i * 0.06 }')"
  parts+=($W/roll_$i.wav)
done
at $W/crash.wav 1.45 $W/b.wav
at $W/kick.wav 1.45 $W/c.wav
mixdown $W/a.wav "${parts[@]}" $W/b.wav $W/c.wav
finish "drum-roll-crash" $W/a.wav "${ROOM[@]}"
at $W/snare.wav 0.0 $W/a.wav
at $W/kick.wav 0.2 $W/b.wav
at $W/crash.wav 0.45 $W/c.wav
mixdown $W/d.wav $W/a.wav $W/b.wav $W/c.wav
finish "ba-dum-tss" $W/d.wav trim 0 2.2
tone $W/a.wav 1.6 sine 62:44 overdrive 12 10 lowpass 500 fade l 0 1.6 1.55
finish "808-boom" $W/a.wav
noise $W/a.wav 3.0 brownnoise lowpass 900 overdrive 15 fade l 0 3 2.95
tone $W/b.wav 1.0 sine 80:30 fade l 0 1 0.95
mixdown $W/c.wav $W/a.wav $W/b.wav
finish "patlama-boom" $W/c.wav "${ROOM[@]}"
at $W/kick.wav 0 $W/a.wav
at $W/hat.wav 0.25 $W/b.wav
at $W/snare.wav 0.5 $W/c.wav
at $W/hat.wav 0.75 $W/d.wav
mixdown $W/e.wav $W/a.wav $W/b.wav $W/c.wav $W/d.wav
finish "beat-intro" $W/e.wav repeat 1

# --- claps -------------------------------------------------------------------------------
noise $W/c1.wav 0.012 whitenoise band -n 1300 900 fade t 0 0.012 0.01
noise $W/c2.wav 0.14 whitenoise band -n 1200 800 fade l 0 0.14 0.135
at $W/c1.wav 0.011 $W/c3.wav
at $W/c2.wav 0.022 $W/c4.wav
mixdown $W/clap.wav $W/c1.wav $W/c3.wav $W/c4.wav
finish "alkis-tek" $W/clap.wav pad 0 0.15 reverb 20
at $W/clap.wav 0.22 $W/a.wav
mixdown $W/b.wav $W/clap.wav $W/a.wav
finish "alkis-cift" $W/b.wav pad 0 0.15 reverb 20
applause() {
  local out=$1 count=$2 span=$3
  local parts=() seed=17
  for i in $(seq 0 $((count - 1))); do
    seed=$(((seed * 1103515245 + 12345) % 2147483648))
    local start speed
    start=$(awk -v s=$seed -v span="$span" 'BEGIN { printf "%.3f", (s % 10000) / 10000 * span }')
    speed=$(awk -v s=$seed 'BEGIN { printf "%.3f", 0.8 + (int(s / 10000) % 40) / 100 }')
    "${SOX[@]}" $W/clap.wav $W/ap_$i.wav speed "$speed" pad "$start"
    parts+=($W/ap_$i.wav)
  done
  mixdown "$out" "${parts[@]}"
}
applause $W/a.wav 40 1.6
finish "alkis-kisa" $W/a.wav fade t 0.2 0 0.6 pad 0 0.3 reverb 40
applause $W/a.wav 90 3.6
finish "alkis-uzun" $W/a.wav fade t 0.4 0 1.2 pad 0 0.3 reverb 40

# --- alarms ------------------------------------------------------------------------------
notes $W/a.wav 0.25 0.14 square "1000 1000 1000 1000" fade t 0.005 0.14 0.01
finish "alarm-bip" $W/a.wav lowpass 5000
tone $W/a.wav 0.7 sine 600:1200
tone $W/b.wav 0.7 sine 1200:600
join $W/c.wav $W/a.wav $W/b.wav $W/a.wav $W/b.wav
finish "siren" $W/c.wav
chord $W/a.wav 0.8 sawtooth "110 116" lowpass 1800 fade t 0.005 0.8 0.05
finish "buzzer-yanlis" $W/a.wav
notes $W/a.wav 0.3 0.28 square "440 550 440 550 440 550" fade t 0.01 0.28 0.02
finish "klakson-uyari" $W/a.wav lowpass 3000
notes $W/a.wav 1.0 0.12 sine "880 880 880" fade t 0.005 0.12 0.02
tone $W/b.wav 0.7 sine 1760 fade t 0.005 0.7 0.2
at $W/b.wav 3.0 $W/c.wav
mixdown $W/d.wav $W/a.wav $W/c.wav
finish "geri-sayim-bip" $W/d.wav
notes $W/a.wav 0.5 0.03 square "1800 1200 1800 1200 1800 1200 1800 1200" fade l 0 0.03 0.028
finish "saat-tik-tak" $W/a.wav lowpass 4000
tone $W/a.wav 0.5 sawtooth 500:900 lowpass 2500
join $W/b.wav $W/a.wav $W/a.wav $W/a.wav
finish "red-alert" $W/b.wav
notes $W/a.wav 0.18 0.1 triangle "1568 1568" fade t 0.005 0.1 0.02
finish "ping-ping" $W/a.wav "${ROOM[@]}"

# --- fails -------------------------------------------------------------------------------
notes $W/a.wav 0.45 0.42 sawtooth "392 370 349" lowpass 1400 tremolo 6 25 fade t 0.02 0.42 0.08
tone $W/b.wav 1.3 sawtooth 330:300 lowpass 1400 tremolo 6 40 fade t 0.02 1.3 0.6
at $W/b.wav 1.35 $W/c.wav
mixdown $W/d.wav $W/a.wav $W/c.wav
finish "basarisiz-trombon" $W/d.wav "${ROOM[@]}"
notes $W/a.wav 0.22 0.18 square "150 150" fade t 0.005 0.18 0.02
finish "hata-buzz" $W/a.wav lowpass 2000
notes $W/a.wav 0.22 0.2 square "784 659 523 392" fade t 0.005 0.2 0.05
tone $W/b.wav 0.8 square 262 fade l 0 0.8 0.7
at $W/b.wav 0.88 $W/c.wav
mixdown $W/d.wav $W/a.wav $W/c.wav
finish "oyun-bitti-game-over" $W/d.wav lowpass 3500 "${ROOM[@]}"
tone $W/a.wav 1.2 sine 900:180 tremolo 7 35 fade t 0 1.2 0.3
finish "fail-kayis" $W/a.wav
notes $W/a.wav 0.16 0.2 sine "660 440" fade l 0 0.2 0.18
finish "oops-boop" $W/a.wav
tone $W/a.wav 0.6 triangle 300:120 tremolo 30 60 fade l 0 0.6 0.55
finish "balon-sondu" $W/a.wav

# --- fun and game sounds -----------------------------------------------------------------
tone $W/a.wav 0.25 square 2200:200 fade l 0 0.25 0.24
finish "lazer-zap" $W/a.wav lowpass 6000 pad 0 0.15 reverb 20
join $W/b.wav $W/a.wav $W/a.wav
finish "lazer-pew-pew" $W/b.wav lowpass 6000 pad 0 0.3 reverb 35
tone $W/a.wav 0.09 sine 350:1300 fade l 0 0.09 0.08
finish "bubble-pop" $W/a.wav pad 0 0.2 reverb 25
tone $W/a.wav 0.18 sine 1600:500 fade l 0 0.18 0.17
finish "su-damlasi" $W/a.wav "${ROOM[@]}"
tone $W/hb.wav 0.16 sine 70:45 fade l 0 0.16 0.15
at $W/hb.wav 0.2 $W/a.wav
at $W/hb.wav 0.9 $W/b.wav
at $W/hb.wav 1.1 $W/c.wav
mixdown $W/d.wav $W/hb.wav $W/a.wav $W/b.wav $W/c.wav
finish "kalp-atisi" $W/d.wav lowpass 300
noise $W/a.wav 0.02 whitenoise highpass 2000 fade l 0 0.02 0.019
at $W/a.wav 0.09 $W/b.wav
mixdown $W/c.wav $W/a.wav $W/b.wav
finish "kamera-deklansor" $W/c.wav pad 0 0.2
tone $W/a.wav 0.18 square 300:800 fade t 0 0.18 0.05
finish "retro-jump" $W/a.wav lowpass 5000 pad 0 0.15 reverb 20
tone $W/a.wav 0.9 sine 90:300 tremolo 14 80 fade l 0 0.9 0.85
finish "yay-spring-boing" $W/a.wav
noise $W/a.wav 0.05 whitenoise band -n 900 600 fade l 0 0.05 0.048
tone $W/b.wav 0.12 sine 600:1400 fade l 0 0.12 0.11
at $W/b.wav 0.03 $W/c.wav
mixdown $W/d.wav $W/a.wav $W/c.wav
finish "mantar-pop" $W/d.wav "${ROOM[@]}"
tone $W/a.wav 0.12 sine 700:1100 fade l 0 0.12 0.11
finish "begeni-tik" $W/a.wav pad 0 0.15 reverb 20
notes $W/a.wav 0.1 0.3 triangle "1047 1568" fade l 0 0.3 0.28
finish "begeni-pop" $W/a.wav "${ROOM[@]}"
notes $W/a.wav 0.12 0.45 sine "523 659 784 1047 784 1047" fade l 0 0.45 0.42
finish "paylasim-jingle" $W/a.wav "${ROOM[@]}"
tone $W/a.wav 5.5 sine 55 tremolo 0.5 40 fade t 1 5.5 2
chord $W/b.wav 5.5 sine "220 277 330" tremolo 3 20 fade t 1.5 5.5 2.5
mixdown $W/c.wav $W/a.wav $W/b.wav
finish "ambiyans-acilis" $W/c.wav "${HALL[@]}" trim 0 5.9

# --- WAV effects for the second folder ----------------------------------------------------
effect "alkis" $W/clap.wav pad 0 0.15 reverb 20
effect "zil" $W/crash.wav
effect "kick" $W/kick.wav
effect "bildirim" $W/notif.wav pad 0 0.2 reverb 30
noise $W/a.wav 0.6 pinknoise band -n 1400 900 fade q 0.3 0.6 0.3
effect "whoosh" $W/a.wav
effect "coin" $W/coin.wav lowpass 6000

# Every effect is stream-ready: between 0.3 and 6 seconds long.
for f in "$PACK"/*.mp3 "$EFFECTS"/*.wav; do
  len=$(soxi -D "$f")
  awk -v l="$len" 'BEGIN { exit !(l >= 0.3 && l <= 6.0) }' || { echo "generate.sh: $f lasts $len s" >&2; exit 1; }
done
echo "generate.sh: $n MP3 effects in \"$PACK\", $(ls "$EFFECTS" | wc -l) WAV effects in \"$EFFECTS\""
du -sh "$PACK" "$EFFECTS"
