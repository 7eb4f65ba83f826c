#!/bin/sh
# Computes the arithmetic cases of expr_cases.txt with bc -l and writes
# fixtures/expr_bc.txt: the expression, a tab, bc's value.
set -eu
cd "$(dirname "$0")"
out=${1:-fixtures}/expr_bc.txt
prelude='scale=40
define abs(x) { if (x < 0) return -x; return x; }
define trunc(x) { auto s; s = scale; scale = 0; x = x / 1; scale = s; return x; }
define tan(x) { return s(x) / c(x); }
define asin(x) { return a(x / sqrt(1 - x * x)); }
define acos(x) { return 2 * a(1) - asin(x); }
define sinh(x) { return (e(x) - e(-x)) / 2; }
define cosh(x) { return (e(x) + e(-x)) / 2; }
define tanh(x) { return (e(x) - e(-x)) / (e(x) + e(-x)); }
define log10(x) { return l(x) / l(10); }
define pw(x, y) { return e(y * l(x)); }'
: > "$out"
grep -v '^#' expr_cases.txt | while IFS='	' read -r text expr; do
  [ -n "$text" ] || continue
  value=$(printf '%s\n%s\n' "$prelude" "$expr" | BC_LINE_LENGTH=0 bc -l)
  printf '%s\t%s\n' "$text" "$value" >> "$out"
done
