// The one pseudo-random sequence, shared by every segment in call order, never reseeded.
#pragma once

#include <cstdint>

// Returns 0 to 32767: state = state x 214013 + 2531011, then bits 16 to 30.
uint32_t showRandom();

// The same step on a state of the caller's (tests follow the sequence with it).
constexpr uint32_t nextRandom(uint32_t& state)
{
    state = state * 214013u + 2531011u;
    return (state >> 16) & 0x7FFF;
}

// The generator's state, starting at 1.
uint32_t showRandomState();
