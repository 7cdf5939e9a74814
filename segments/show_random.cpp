/*
 * The state is a plain static, so calls must not overlap between threads.
 */
#include "segments/show_random.h"

static uint32_t state = 1;

uint32_t showRandom() { return nextRandom(state); }

uint32_t showRandomState() { return state; }

void setShowRandomState(uint32_t value) { state = value; }
