#!/usr/bin/env bash
# Whether the show's own objects (its libraries, its programs' object files) refer to none of
# the C library's transcendental functions, float, double or long double, vector forms
# included: they round differently from target to target, and the compiler may call them for
# <cmath>'s overloads behind the source's back, so the objects are what is read.
#   tests/maths/no_libc_maths.sh NM FILE...     (static libraries and object files)
# Exits with 1 naming each file and function found.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: tests/maths/no_libc_maths.sh NM FILE..." >&2
  exit 2
fi
nm=$1
shift
functions='sin|cos|tan|asin|acos|atan|atan2|sinh|cosh|tanh|asinh|acosh|atanh|sincos|exp|exp2|exp10|expm1|log|log2|log10|log1p|pow|pow10|cbrt|hypot|erf|erfc|tgamma|lgamma'
pattern="^(_ZGV[A-Za-z0-9]*_)?_*($functions)(f|l)?(_finite)?(@.*)?\$"
status=0
own=0
for file in "$@"; do
  symbols=$("$nm" -P "$file" 2>/dev/null) || { echo "no_libc_maths: $nm cannot read $file" >&2; exit 2; }
  found=$(awk '{ print $1 }' <<<"$symbols" | grep -E "$pattern" | sort -u | tr '\n' ' ' || true)
  if [ -n "$found" ]; then
    echo "no_libc_maths: $file refers to $found" >&2
    status=1
  fi
  # The maths library's own sin, proof that the symbols were read at all.
  grep -q '^_ZN5maths3sinEf ' <<<"$symbols" && own=1
done
if [ "$own" -eq 0 ]; then
  echo "no_libc_maths: no file names maths::sin; were the show's objects given?" >&2
  exit 2
fi
[ "$status" -eq 0 ] && echo "no_libc_maths: $# files, none refers to the C library's transcendental functions"
exit $status
