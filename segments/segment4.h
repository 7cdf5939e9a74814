// Placeholder until the segment is built: it keeps the show's clock running by presenting.
#pragma once

#include "display/display.h"

struct Segment4 {
    void load() {}
    void start() {}
    void render() { display->present(); }

    Display* display = nullptr;
};
