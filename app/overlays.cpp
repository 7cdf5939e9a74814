/*
 * Lays out the key list and message texts to suit the window's size and draws them as pictures to
 * go over the frame. Layout only measures: it places each piece of text at one size, and a shared
 * search retries at smaller sizes until the result fits. Drawing then rasterises the placed pieces
 * with the same fonts, so measured and drawn widths agree. The fonts are loaded on first use and
 * shared; without them both drawing functions return an empty picture.
 */
#include "app/overlays.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>

namespace {

// DejaVu Sans's ascender and descender, in ems: how far its glyphs reach about a baseline.
constexpr float ascender = 0.93f, descender = 0.24f;
// At size 10, baselines lie 13 pixels apart.
constexpr float lineSpacing = 1.3f;  // ems from one baseline to the next
// The smallest text either lays out: below it the window cannot hold the list anyway.
constexpr float smallestSize = 6.0f;

// `text` in lines no wider than `room`, broken between words; nothing when a word alone is
// wider.
std::vector<std::string> wrapped(const std::string& text, float room, Font& font, const TextStyle& style)
{
    std::vector<std::string> lines;
    std::istringstream words(text);
    std::string line;
    for (std::string word; words >> word;) {
        // Words are joined by one space, whatever white space stood between them in the text.
        const std::string longer = line.empty() ? word : line + " " + word;
        if (font.width(longer, style) <= room) {
            line = longer;
            continue;
        }
        // An empty line here means that this very word was too wide; otherwise it is tested alone
        // before it starts the next line. The lines gathered so far are dropped, so a caller never
        // gets part of a text.
        if (line.empty() || font.width(word, style) > room)
            return {};
        lines.push_back(line);
        line = word;
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// Margin around a box inside the window, padding inside it, and the gap between columns, all
// in proportion to the text.
int margin(float size) { return static_cast<int>(std::lround(size * 0.6f)); }
// Rounded to whole pixels, as picture sizes are: at size 10 the margin is 6 and the padding 8.
int padding(float size) { return static_cast<int>(std::lround(size * 0.8f)); }
float columnGap(float size) { return size * 1.5f; }

TextLayout startLayout(float size)
{
    TextLayout layout;
    layout.size = size;
    layout.ascent = size * ascender;
    layout.descent = size * descender;
    return layout;
}

// The key list at one text size; nothing when it does not fit the window.
std::optional<TextLayout> keyListAt(float size, const std::vector<KeyRow>& keys, int windowWidth, int windowHeight,
                                    Font& bold, Font& plain)
{
    const TextStyle style {.size = size};
    TextLayout layout = startLayout(size);
    const int pad = padding(size);
    // The widest key text, measured in the bold font it is drawn in, decides where the column of
    // actions begins for all rows.
    float keyWidth = 0;
    for (const KeyRow& row : keys)
        keyWidth = std::max(keyWidth, bold.width(row.keys, style));
    const float actionX = static_cast<float>(pad) + keyWidth + columnGap(size);
    // What is left for an action once both margins, both paddings, the key column and the gap are
    // taken off; actionX already holds the left padding. At size 10 in a window 640 wide, with
    // keys 100 wide, actionX is 123 and the room 640 - 12 - 8 - 123 = 497.
    const float room = static_cast<float>(windowWidth - 2 * margin(size) - pad) - actionX;
    float right = actionX;
    float baseline = static_cast<float>(pad) + layout.ascent;
    for (const KeyRow& row : keys) {
        const std::vector<std::string> lines = wrapped(row.action, room, plain, style);
        // An action without words also ends up here, so each row needs some text.
        if (lines.empty())
            return std::nullopt;
        // The keys share the baseline of their action's first line; further lines of the action
        // continue beneath it, in the right column only.
        layout.texts.push_back({row.keys, true, static_cast<float>(pad), baseline, bold.width(row.keys, style)});
        for (const std::string& line : lines) {
            const float width = plain.width(line, style);
            layout.texts.push_back({line, false, actionX, baseline, width});
            right = std::max(right, actionX + width);
            baseline += size * lineSpacing;
        }
    }
    layout.width = static_cast<int>(std::ceil(right)) + pad;
    // The loop has moved one line past the last text, so that step is taken back before the
    // descent is added. One single-line row at size 10: 17.3 + 13 - 13 + 2.4, rounded up to 20,
    // plus 8 of padding gives 28.
    layout.height = static_cast<int>(std::ceil(baseline - size * lineSpacing + layout.descent)) + pad;
    if (layout.width > windowWidth - 2 * margin(size) || layout.height > windowHeight - 2 * margin(size))
        return std::nullopt;
    return layout;
}

// The first layout that fits, trying `preferred` and then smaller sizes; at the smallest, what
// that size gives even if it does not fit.
template <typename LayOut>
TextLayout largestFitting(float preferred, LayOut&& layOut)
{
    // A preferred size of 7 tries 7 and 6.5 here and leaves 6 to the line below; anything under 6
    // goes straight there.
    for (float size = std::max(preferred, smallestSize); size > smallestSize; size -= 0.5f) {
        if (std::optional<TextLayout> layout = layOut(size))
            return *layout;
    }
    // If the smallest size is refused as well, the result is a bare layout without texts.
    return layOut(smallestSize).value_or(startLayout(smallestSize));
}

// The two fonts stand or fall together: an exception from either leaves no object at all.
struct OverlayFonts {
    Font bold {"DejaVuSans-Bold.ttf"};
    Font plain {"DejaVuSans.ttf"};
};

// The fonts, read once; null when they cannot be, said once.
OverlayFonts* overlayFonts()
{
    // The exception is caught inside the initialiser, so a null result counts as initialised and
    // later calls neither reload nor repeat the message.
    static const std::unique_ptr<OverlayFonts> fonts = []() -> std::unique_ptr<OverlayFonts> {
        try {
            return std::make_unique<OverlayFonts>();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "veskviewer: no list of keys nor messages over the frame: %s\n", e.what());
            return nullptr;
        }
    }();
    return fonts.get();
}

platform::SdlBackend::Picture draw(const TextLayout& layout, OverlayFonts& fonts)
{
    // A layout without area gives an empty picture, and no canvas is made for it.
    if (layout.width <= 0 || layout.height <= 0)
        return {};
    Canvas canvas(layout.width, layout.height, rgb(0x202020));
    for (const PlacedText& text : layout.texts) {
        const TextStyle style {.size = layout.size, .colour = text.bold ? White : rgb(0xD8D8D8)};
        (text.bold ? fonts.bold : fonts.plain).draw(canvas, text.text, text.x, text.baseline, style);
    }
    return {canvas.toSamples(3), layout.width, layout.height};
}

}  // namespace

std::vector<KeyRow>& viewerKeys()
{
    // Handed out by reference and not const: a caller's change to the rows shows the next time the
    // list is drawn.
    static std::vector<KeyRow> keys {
        {"Space", "pause, play on"},
        {"Left, Right", "5 s back, on"},
        {"Page Up, Page Down", "the segment before, after"},
        {"Home", "the start"},
        {".", "a frame on, while paused"},
        {"M", "sound off, on"},
        {"+, -", "louder, quieter"},
        {"F", "reduced flashing on, off"},
        {"R", "render scale up, 1 after the largest"},
        {"Alt+Enter", "full screen, window"},
        {"F12", "save the frame"},
        {"F1, H", "these keys"},
        {"Escape", "end the show"},
    };
    return keys;
}

TextLayout layoutKeyList(const std::vector<KeyRow>& keys, int windowWidth, int windowHeight, Font& bold, Font& plain)
{
    // About 40 lines of text to the window's height, as a television's menus have.
    const float preferred = std::min(static_cast<float>(windowHeight) / 40.0f, static_cast<float>(windowWidth) / 50.0f);
    // A window of 1920x1080 gives min(27, 38.4) = 27. One of 320x240 gives 6, raised to 9 so that
    // the search begins at a more readable size and shrinks only if it must.
    return largestFitting(std::max(preferred, 9.0f), [&](float size) {
        return keyListAt(size, keys, windowWidth, windowHeight, bold, plain);
    });
}

TextLayout layoutLine(const std::string& text, int windowWidth, int windowHeight, Font& plain)
{
    // Larger than the key list's text: 1920x1080 gives min(33.75, 48) = 33.75.
    const float preferred = std::min(static_cast<float>(windowHeight) / 32.0f, static_cast<float>(windowWidth) / 40.0f);
    return largestFitting(std::max(preferred, 10.0f), [&](float size) -> std::optional<TextLayout> {
        const TextStyle style {.size = size};
        TextLayout layout = startLayout(size);
        const int pad = padding(size);
        const float room = static_cast<float>(windowWidth - 2 * margin(size) - 2 * pad);
        float right = 0;
        float baseline = static_cast<float>(pad) + layout.ascent;
        std::istringstream paragraphs(text);
        for (std::string paragraph; std::getline(paragraphs, paragraph);) {
            const std::vector<std::string> lines = wrapped(paragraph, room, plain, style);
            // An empty paragraph is no failure, but it places nothing and takes no height, so
            // blank lines in the text vanish.
            if (lines.empty() && !paragraph.empty())
                return std::nullopt;
            for (const std::string& line : lines) {
                const float width = plain.width(line, style);
                layout.texts.push_back({line, false, static_cast<float>(pad), baseline, width});
                right = std::max(right, width);
                baseline += size * lineSpacing;
            }
        }
        layout.width = static_cast<int>(std::ceil(right)) + 2 * pad;
        layout.height = static_cast<int>(std::ceil(baseline - size * lineSpacing + layout.descent)) + pad;
        // Only the height needs checking: wrapping has already kept each line within `room`, which
        // leaves space for the paddings and margins.
        if (layout.height > windowHeight - 2 * margin(size))
            return std::nullopt;
        return layout;
    });
}

platform::SdlBackend::Picture drawKeyList(int windowWidth, int windowHeight)
{
    OverlayFonts* fonts = overlayFonts();
    if (!fonts)
        return {};
    // The list is laid out anew on each call, so it follows the window's current size and the
    // current rows.
    return draw(layoutKeyList(viewerKeys(), windowWidth, windowHeight, fonts->bold, fonts->plain), *fonts);
}

platform::SdlBackend::Picture drawLine(const std::string& text, int windowWidth, int windowHeight)
{
    OverlayFonts* fonts = overlayFonts();
    if (!fonts)
        return {};
    return draw(layoutLine(text, windowWidth, windowHeight, fonts->plain), *fonts);
}
