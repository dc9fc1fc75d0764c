#!/usr/bin/env bash
# Installs, with apt-get, every Debian package that building, running and testing the
# engine need, and only those that are missing. Fast when everything is already there.
set -euo pipefail

packages=(
  # toolchain and build
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev lld
  # the sanitizer builds' unity groups (cmake/unity_groups.py)
  universal-ctags
  # test and benchmark tools
  libgtest-dev libgmock-dev libbenchmark-dev python3 nodejs xvfb xauth x11-utils xdotool xclip locales
  sox libsox-fmt-base espeak-ng vorbis-tools lame pulseaudio pulseaudio-utils sound-theme-freedesktop python3-numpy python3-pil python3-networkx python3-freetype fonts-dejavu-core pngcheck zip unzip
  coreutils openssl
  imagemagick libjpeg-turbo-progs netpbm giflib-tools libpng-tools
  # engine dependencies
  zlib1g-dev libpng-dev libjpeg-dev libgif-dev libfreetype-dev
  libopenal-dev libalut-dev libogg-dev libvorbisidec-dev
  libjson-c-dev libzip-dev libutf8proc-dev
  libsdl2-dev libcurl4-openssl-dev libgl-dev libgl1-mesa-dri libbox2d-dev libsqlite3-dev
  # the gl back end's HLSL translator: glslang's HLSL front end, SPIRV-Cross
  glslang-dev spirv-tools libspirv-cross-c-shared-dev
  # the program that shows the dialogs
  yad
  # the desktop's opener that url_open starts
  xdg-utils
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "bootstrap: installing ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The date strings are tested in a German locale as well as in C.UTF-8.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  echo "bootstrap: making the locale de_DE.UTF-8"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" localedef -i de_DE -c -f UTF-8 de_DE.UTF-8
fi
