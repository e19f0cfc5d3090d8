#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# `deps.sh --ci` also installs what scripts/ci.sh's sanitizer build prefers
# (clang 19's sanitizer runtime and linker); where those cannot be had, CI
# builds that one with GCC instead, so their absence is reported and not fatal.
set -euo pipefail
pkgs=(cmake ninja-build clang-19 g++ pkg-config ccache
      qt6-base-dev qt6-base-private-dev qt6-image-formats-plugins libgl-dev libxcb1-dev libcurl4-openssl-dev libzip-dev
      libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core
      fonts-liberation2
      poppler-utils python3 python3-pyftpdlib vsftpd faketime chromium tidy)
ci_pkgs=(libclang-rt-19-dev lld-19)

missing_of() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
updated=""
install() {
  echo "Installing: $*"
  if [ -z "$updated" ]; then $sudo apt-get update -qq; updated=1; fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$@"
}

mapfile -t missing < <(missing_of "${pkgs[@]}")
if [ ${#missing[@]} -gt 0 ]; then install "${missing[@]}"; fi

if [ "${1:-}" = "--ci" ]; then
  mapfile -t missing < <(missing_of "${ci_pkgs[@]}")
  if [ ${#missing[@]} -gt 0 ] && ! install "${missing[@]}"; then
    echo "Could not install ${missing[*]}: the sanitizer build uses GCC." >&2
  fi
fi
