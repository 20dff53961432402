#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Quorindel needs.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  # toolchain and build
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
  # Qt 6
  qt6-base-dev libqt6opengl6-dev libgl-dev libglx-dev qt6-base-dev-tools
  # build-time picture renderer
  qt6-svg-dev
  # build-time music font: glyphs of Noto Music remapped by resources/tools/make_music_font.py
  fonts-noto-core python3-fonttools
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # signal processing, sound files, audio
  libfftw3-dev libsndfile1-dev portaudio19-dev libasound2-dev jackd2 librtaudio-dev
  # MIDI ports (ALSA sequencer or JACK MIDI) and the software synthesiser
  librtmidi-dev libjack-jackd2-dev libfluidsynth-dev
  # MP3 encoding
  libmp3lame-dev
  # Boost.Math (cardinal cubic B-spline of the analysis utilities)
  libboost-dev
  # Ceres Solver with glog (least-squares formant fit)
  libceres-dev libgoogle-glog-dev
  # database
  libsqlite3-dev
  # archiver of the crash-report run
  p7zip-full
  # virtual display, software OpenGL, locales, fonts
  xvfb xauth libgl1-mesa-dri locales fonts-dejavu-core fonts-liberation2 fonts-sil-doulos
  # X client library of the program-level test that finds, grabs and closes the program's window
  libxcb1-dev
  # General MIDI sound font of the piano playback (found at start-up, so nothing is downloaded)
  fluid-soundfont-gm
  # sample-rate conversion of recordings
  libsamplerate0-dev
  # sound cards plugged in or out (udev monitor); the tests' private system bus (dbus-daemon)
  libudev-dev dbus
  # the input-volume tests: a private PulseAudio server whose "pulse" ALSA control has a capture
  # volume, and pactl to move it as another program would
  libasound2-plugins pulseaudio-utils
  # spreadsheet export (libxlsxwriter); the tests read workbooks back (minizip, openpyxl)
  libxlsxwriter-dev libminizip-dev python3-openpyxl
  # media the sound-file library cannot read (ffmpeg, ffprobe); web links (yt-dlp, always run in
  # the bwrap sandbox, in a network namespace of its own reached through slirp4netns); downloads
  # and requests (curl); the tests' local HTTPS certificates (openssl)
  ffmpeg bubblewrap slirp4netns yt-dlp curl openssl
  # webp screenshots (Qt's extra image-format plugins)
  qt6-image-formats-plugins
)

# PulseAudio's own server, unless PipeWire's stands in for it (the two conflict).
if ! dpkg-query -W -f='${Status}' pipewire-pulse 2>/dev/null | grep -q "install ok installed"; then
  packages+=(pulseaudio)
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  # jackd2 asks whether to enable real-time priority; answer for it.
  echo "jackd2 jackd/tweak_rt_limits boolean false" | $SUDO debconf-set-selections || true
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# A locale with a decimal comma, for the number-formatting tests.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $SUDO sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen
fi
