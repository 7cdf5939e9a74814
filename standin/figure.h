// The animated sprite: a running tube figure that does a back flip and runs on.
#pragma once

#include "common/canvas.h"

inline constexpr int FigureFrameCount = 77;
inline constexpr int FigureWidth = 200;
inline constexpr int FigureHeight = 192;

// Frame `index` (0 to 76) on pure white. Frames 0 to 9 are one stride, so they loop on
// their own; frame 76 would be frame 0 again, so the whole set loops too.
Canvas drawFigureFrame(int index);
