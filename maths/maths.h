// Float functions with the same bits on every target, each within 1 ulp of the correctly
// rounded result over all floats, with C's special values (every NaN result the same quiet
// NaN): use these, never <cmath>'s transcendental functions, wherever a result reaches the
// show's pictures, sound or data.
#pragma once

namespace maths {

float sin(float x);
float cos(float x);
float asin(float x);
float acos(float x);
float atan(float x);
float atan2(float y, float x);
float exp(float x);
float pow(float x, float y);
float tanh(float x);
float hypot(float x, float y);

} // namespace maths
