# Sourced by the run scripts, from the top of the tree: builds the benchmark
# programs into $out (build/bench-tablelib).
out=build/bench-tablelib
cmake -S bench/tablelib -B $out -G Ninja -DCMAKE_TOOLCHAIN_FILE=$PWD/cmake/toolchain-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build $out >/dev/null
