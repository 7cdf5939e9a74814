// Hot loops built twice on x86-64, for AVX2 and for any processor, the ELF loader choosing
// one; elsewhere (WebAssembly, Windows, whose loader cannot choose) they are built once for
// the target. GCC clones function
// templates too; clang clones only plain functions, so a clang build (the fuzz build) keeps
// the one baseline build throughout.
#pragma once

#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && !defined(__clang__)
#define VESK_AVX2_CLONES [[gnu::target_clones("avx2", "default")]]
#else
#define VESK_AVX2_CLONES
#endif
