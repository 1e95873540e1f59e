# Sourced by the demo scripts: installs what the build needs and builds everything, the demo
# distribution and the demo update repository included. Sets `root` to the repository.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja
ninja -C build
