# Sourced by the two top-level commands: makes sure the Debian packages the
# build needs are there, installing them when we are root.
gs_need_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  else
    echo "Missing packages. Install them with:"
    echo "  sudo apt-get install -y ${missing[*]}"
    exit 1
  fi
}

GS_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  libsdl2-dev libfreetype-dev libpng-dev zlib1g-dev libpugixml-dev fonts-dejavu-core)
GS_TEST_PACKAGES=(clang libclang-rt-14-dev clang-format-14 clang-tidy-14 xvfb xauth xdotool
  python3-jsonschema evilwm tiled)

# The formatter is pinned: another version formats some lines differently.
gs_clang_format() { echo clang-format-14; }
# The same holds for clang-tidy: each version adds and changes checks.
gs_clang_tidy() { echo clang-tidy-14; }

gs_jobs() { nproc 2>/dev/null || echo 2; }
