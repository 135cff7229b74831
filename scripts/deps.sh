#!/usr/bin/env bash
# Installs the Debian packages the project needs, when any is missing.
# Costs a moment when everything is already there.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config git
  libicu-dev libsqlite3-dev libunwind-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcpp-httplib-dev nlohmann-json3-dev libbrotli-dev zlib1g-dev
  libzint-dev libcurl4-openssl-dev libzip-dev libpugixml-dev libfreexl-dev
  libcairo2-dev libpango1.0-dev fonts-dejavu-core poppler-utils libsodium-dev libpq-dev
)
# Extra groups: "fuzz" adds clang with its sanitizer runtimes; "web" adds
# Node.js with npm (to build the shell's front end); "browser" adds those and
# the Chromium that the browser tests drive headless (only the tests need it);
# "server-db" adds the PostgreSQL server that the tests start a cluster of.
for extra in "$@"; do
  case "$extra" in
    server-db) packages+=(postgresql) ;;
    fuzz) packages+=(clang libclang-rt-14-dev) ;;
    web | browser)
      # The machine's Node.js when it has one; Debian's otherwise.
      command -v npm >/dev/null || packages+=(nodejs npm)
      if [[ "$extra" == browser ]]; then packages+=(chromium); fi
      ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
