#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the package need; does nothing when all
# are there. Only the install runs as root: run as a user, the script asks sudo for apt-get and
# for nothing else.
set -euo pipefail
packages=(build-essential cmake clang libclang-rt-14-dev qt6-base-dev libgtest-dev hershey-fonts-data
          libgmock-dev libbenchmark-dev nlohmann-json3-dev libxml2-dev nettle-dev xvfb xauth xdotool openbox
          fonts-liberation2 desktop-file-utils shared-mime-info man-db libpolyclipping-dev
          pkg-config libfreetype-dev libfontconfig-dev libsystemd-dev dbus-daemon ccache python3)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "install-deps.sh: ${missing[*]} must be installed as root and sudo is not installed:" \
             "run 'su -c ./scripts/install-deps.sh' once, then this command again" >&2
        exit 1
    fi
    echo "install-deps.sh: installing ${missing[*]} with sudo"
    as_root=(sudo)
fi
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
