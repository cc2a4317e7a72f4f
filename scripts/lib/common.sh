# Shared by scripts/run, scripts/test and scripts/bench. Sourced, not run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$ROOT"
# Where the builds go; another value lets several working copies of the build live side by side.
BUILD_ROOT="${ORBEL_BUILD_ROOT:-build}"

# Every build dependency, from Debian 12's own packages.
PACKAGES=(
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev qt6-connectivity-dev qt6-svg-dev qt6-image-formats-plugins
  qt6-translations-l10n qt6-l10n-tools qcoro-qt6-dev
  libserialport-dev libpolyclipping-dev libpotrace-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  fonts-dejavu-core fonts-cantarell fonts-wqy-microhei fonts-noto-cjk
  fonts-material-design-icons-iconfont
  librsvg2-bin dpkg-dev desktop-file-utils appstream shared-mime-info libglib2.0-bin
  clang libclang-rt-14-dev
)

# Installs what is missing, quietly; says nothing when all is there.
ensure_packages() {
  local missing=()
  local pkg
  for pkg in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  local log
  log="$(mktemp)"
  if ! { $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
    cat "$log"
    echo "Package installation failed." >&2
    exit 1
  fi
  rm -f "$log"
}

# ccache keyed on paths relative to the checkout, so clones in other folders share the cache.
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

# configure <build dir> <cmake args...>: configures once, quietly; shows the log on failure.
configure() {
  local dir="$1"
  shift
  local log="$dir/configure.log"
  mkdir -p "$dir"
  if ! cmake -S "$ROOT" -B "$dir" -G Ninja -Wno-dev -DORBEL_PCH=OFF "$@" >"$log" 2>&1; then
    cat "$log"
    echo "CMake configuration failed." >&2
    exit 1
  fi
}

# build <build dir> [targets...]
build() {
  local dir="$1"
  shift
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build "$dir" "${targets[@]}" -- --quiet
}
