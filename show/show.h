// The show's entry point, window procedure and never-waiting loop with its timeline.
#pragma once

#include "display/display.h"

#include <cstdint>

extern Display* gDisplay;
extern uint32_t gActive;
extern uint32_t gRunning;

LRESULT windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Runs the show until Escape; the command line and show command are ignored. Returns the
// quit message's code: 0 after Escape or the window's close, 1 after a failure.
int showMain(HINSTANCE instance, HINSTANCE previous, char* commandLine, int showCommand);
