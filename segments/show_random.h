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
void setShowRandomState(uint32_t state);

// The state `draws` steps after `state`, in a few dozen multiplications: n steps of
// x -> a x + c are one step of x -> a^n x + c (a^(n-1) + ... + 1), built by squaring.
constexpr uint32_t randomStateAfter(uint32_t state, uint64_t draws)
{
    uint32_t multiplier = 214013u, increment = 2531011u;  // one step, squared as n's bits go by
    uint32_t totalMultiplier = 1u, totalIncrement = 0u;
    for (; draws > 0; draws >>= 1) {
        if (draws & 1u) {
            totalMultiplier *= multiplier;
            totalIncrement = totalIncrement * multiplier + increment;
        }
        increment = (multiplier + 1u) * increment;
        multiplier *= multiplier;
    }
    return totalMultiplier * state + totalIncrement;
}
