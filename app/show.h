// The show's entry point, window procedure and never-waiting loop with its timeline.
#pragma once

#include "display/display.h"

#include <cstdint>

extern Display* gDisplay;
extern uint32_t gActive;
extern uint32_t gRunning;

// The segment whose window holds show time t: 1 below 10 s, 2 below 19, 3 below 42, else 4.
int segmentAt(float t);

LRESULT windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Runs the show until Escape; the command line and show command are ignored.
int showMain(HINSTANCE instance, HINSTANCE previous, char* commandLine, int showCommand);
