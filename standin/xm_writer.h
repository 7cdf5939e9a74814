// Writes a FastTracker 2 extended module (XM 1.04), byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct XmSample {
    std::string name;
    std::vector<int16_t> pcm;
    uint32_t loopStart = 0, loopLength = 0;  // in samples; length 0: no loop
    uint8_t volume = 64;
    int8_t finetune = 0;
    uint8_t panning = 128;
    int8_t relativeNote = 0;
};

struct XmEnvelopePoint {
    uint16_t tick, value;  // value 0 to 64
};

struct XmInstrument {
    XmSample sample;
    std::vector<XmEnvelopePoint> volumeEnvelope;  // empty: none (key-off then cuts the note)
    int sustainPoint = -1;
    uint16_t fadeout = 0;
    uint8_t vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
};

struct XmCell {
    uint8_t note = 0;        // 1 = C-0 ... 96 = B-7, 97 = key off, 0 = none
    uint8_t instrument = 0;  // 1-based, 0 = none
    uint8_t volume = 0;      // volume column: 0x10 + 0..64 sets the volume
    uint8_t effect = 0, parameter = 0;
};

struct XmPattern {
    int rows = 64;
    std::vector<XmCell> cells;  // rows x channels, row by row
};

struct XmModule {
    std::string name;
    int channels = 8;
    uint16_t speed = 6, bpm = 125;
    std::vector<uint8_t> order;
    uint16_t restart = 0;
    std::vector<XmPattern> patterns;
    std::vector<XmInstrument> instruments;
};

inline constexpr uint8_t XmKeyOff = 97;

std::vector<uint8_t> writeXm(const XmModule& module);
