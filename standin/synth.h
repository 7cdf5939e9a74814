// The soundtrack's instruments, synthesised into 16-bit samples. Tonal samples repeat
// every 128 samples at 33452 Hz (four times 8363 Hz), so with a relative note of +24 they
// sound at their written pitch, C-4 being 261 Hz.
#pragma once

#include "standin/xm_writer.h"

XmSample synthKick();
XmSample synthSnare();
XmSample synthClosedHat();
XmSample synthOpenHat();
XmSample synthCrash();
XmSample synthBass();
XmSample synthLead();
XmSample synthPulse();
XmSample synthPad();
XmSample synthStab();
