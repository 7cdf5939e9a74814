// Hot loops built twice on x86-64, for AVX2 and for any processor, the loader choosing one;
// elsewhere (WebAssembly among them) they are built once for the target.
#pragma once

#if defined(__x86_64__)
#define VESK_AVX2_CLONES [[gnu::target_clones("avx2", "default")]]
#else
#define VESK_AVX2_CLONES
#endif
