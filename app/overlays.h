// What the viewer lays over the frame at the window's own pixels, never into the frame: the
// list of keys (F1, H) and the on-screen line. Both scale their text with the window and fit
// inside it at every size the window takes, from one frame of 320x240 up.
#pragma once

#include "common/text.h"
#include "platform/backends/window/sdl_backend.h"

#include <string>
#include <vector>

// A row of the key list: the keys, and what they do.
struct KeyRow {
    std::string keys;
    std::string action;
};

// Every key the viewer answers, in the order the list shows them. One table: a key added to
// the viewer is added here.
std::vector<KeyRow>& viewerKeys();

// A piece of text placed in a picture: its left end and baseline, its measured width; bold
// for a key.
struct PlacedText {
    std::string text;
    bool bold = false;
    float x = 0, baseline = 0, width = 0;
};

struct TextLayout {
    float size = 0;         // the text's em in pixels
    float ascent = 0;       // above and below a baseline, as far as any glyph reaches
    float descent = 0;
    int width = 0, height = 0;  // the box the texts lie in
    std::vector<PlacedText> texts;
};

// The key list for a window of `windowWidth` x `windowHeight`: keys in one column, actions in
// a second one after a gap, an action wrapped over several lines where the window is narrow,
// the text as large as the window allows up to a size read from across a room.
TextLayout layoutKeyList(const std::vector<KeyRow>& keys, int windowWidth, int windowHeight, Font& bold, Font& plain);

// The on-screen line for such a window: `text` ('\n' starts a new line), each line wrapped
// between words to the window's width.
TextLayout layoutLine(const std::string& text, int windowWidth, int windowHeight, Font& plain);

// The two drawn, light on a dark box; empty pictures when the fonts cannot be read, after a
// message on standard error (once).
platform::SdlBackend::Picture drawKeyList(int windowWidth, int windowHeight);
platform::SdlBackend::Picture drawLine(const std::string& text, int windowWidth, int windowHeight);
