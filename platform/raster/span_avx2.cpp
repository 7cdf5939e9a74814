// The span routines for processors with AVX2.
#define VESK_SPAN_ISA avx2
#define VESK_SPAN_LANES 16
#include "platform/raster/span_routines.inc"
