# Sourced by run.sh and test.sh: installs the Debian packages the build and the tests need.
# Only missing packages are installed; apt-get update runs at most once per call.

QV_PACKAGES=(
  cmake ninja-build g++ pkg-config clang-format
  qt6-base-dev qt6-multimedia-dev qt6-serialport-dev qt6-tools-dev qt6-tools-dev-tools
  libgl-dev
  libhamlib-dev libhamlib-utils
  libfftw3-dev libeigen3-dev libboost-dev libsqlite3-dev sqlite3 libgtest-dev
  python3
  xvfb xauth xdotool x11-utils openbox pulseaudio pulseaudio-utils
  hamradio-files geographiclib-tools nodejs
  python3-pyqt6 tshark
  fonts-dejavu-core
)

# What tools/fuzz.sh needs besides: clang 14 with its sanitizer and libFuzzer runtimes, and the
# symbolizer for readable reports.
QV_FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev llvm-14)

# qv_install_deps [PACKAGE...]: the packages given, or QV_PACKAGES.
qv_install_deps() {
  local missing=()
  local p
  local wanted=("$@")
  [ ${#wanted[@]} -eq 0 ] && wanted=("${QV_PACKAGES[@]}")
  for p in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The npm tools the tests use (versions pinned by their package-lock.json), into tools/*/node_modules.
qv_install_node_tools() {
  local dir
  if ! command -v npm >/dev/null; then
    # Debian's nodejs comes without npm; a node build that bundles it needs nothing more.
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends npm
  fi
  for dir in tools/adif-js; do
    if [ ! -d "$dir/node_modules" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules" ]; then
      (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error) && touch "$dir/node_modules"
    fi
  done
}

qv_jobs() { nproc 2>/dev/null || echo 4; }
