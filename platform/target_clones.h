// VESK_AVX2_CLONES builds a function twice, for AVX2 and for the baseline, and picks one when
// the program loads. GCC clones function templates too; clang clones only plain functions, so
// with clang (the fuzz build) and off x86-64 the templates keep their one baseline build.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VESK_AVX2_CLONES [[gnu::target_clones("avx2", "default")]]
#else
#define VESK_AVX2_CLONES
#endif
