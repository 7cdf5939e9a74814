#include "segments/show_random.h"

static uint32_t state = 1;

uint32_t showRandom()
{
    state = state * 214013u + 2531011u;
    return (state >> 16) & 0x7FFF;
}

uint32_t showRandomState() { return state; }
