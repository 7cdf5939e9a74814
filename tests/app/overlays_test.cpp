// The key list and the on-screen line laid out for windows from one frame to a 4K screen:
// every text inside its box, no two texts overlapping, the box inside the window, and the
// text growing with the window.
#include "app/overlays.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct Box {
    float left, top, right, bottom;
};

// Uses the ascent and descent of the layout, not the shape of the letters, so each line takes its
// full height even if it has no tall or hanging letters. y grows downwards.
Box boxOf(const PlacedText& text, const TextLayout& layout)
{
    return {text.x, text.baseline - layout.ascent, text.x + text.width, text.baseline + layout.descent};
}

bool overlap(const Box& a, const Box& b)
{
    // The comparisons are strict, so boxes that only share an edge, such as 0 to 10 and 10 to 20,
    // do not overlap.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Every text inside the layout's box and apart from every other, the box inside the window.
void expectFits(const TextLayout& layout, int windowWidth, int windowHeight)
{
    EXPECT_GT(layout.width, 0);
    EXPECT_LE(layout.width, windowWidth);
    EXPECT_LE(layout.height, windowHeight);
    // With no texts these loops check nothing, so the tests must also look for the texts they
    // expect. The checks are EXPECTs, so one run reports every misfit.
    for (size_t i = 0; i < layout.texts.size(); ++i) {
        const Box box = boxOf(layout.texts[i], layout);
        EXPECT_GE(box.left, 0.0f) << layout.texts[i].text;
        EXPECT_GE(box.top, 0.0f) << layout.texts[i].text;
        EXPECT_LE(box.right, static_cast<float>(layout.width)) << layout.texts[i].text;
        EXPECT_LE(box.bottom, static_cast<float>(layout.height)) << layout.texts[i].text;
        // Starting at i + 1 compares each pair once and no text with itself.
        for (size_t j = i + 1; j < layout.texts.size(); ++j)
            EXPECT_FALSE(overlap(box, boxOf(layout.texts[j], layout)))
                << "\"" << layout.texts[i].text << "\" and \"" << layout.texts[j].text << "\"";
    }
}

struct WindowSize {
    int width, height;
};

// Besides common sizes there is a narrow, tall window and a wide, flat one, where a layout scaled
// from one side alone could run over the other.
const WindowSize windowSizes[] = {
    {320, 240}, {321, 1000}, {640, 480}, {960, 720}, {1024, 768}, {2000, 240}, {1920, 1080}, {3840, 2160},
};

class Overlays : public testing::Test {
protected:
    Font bold {"DejaVuSans-Bold.ttf"};
    Font plain {"DejaVuSans.ttf"};
};

}  // namespace

TEST_F(Overlays, TheKeyListFitsEveryWindowAndListsEveryKey)
{
    for (const WindowSize& size : windowSizes) {
        // Adds the window size to failure messages, including those raised inside expectFits().
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const TextLayout layout = layoutKeyList(viewerKeys(), size.width, size.height, bold, plain);
        expectFits(layout, size.width, size.height);
        for (const KeyRow& row : viewerKeys()) {
            // The bold flag is part of the match: a key's name inside a description does not count
            // as listed.
            const bool listed = std::any_of(layout.texts.begin(), layout.texts.end(),
                                            [&](const PlacedText& text) { return text.bold && text.text == row.keys; });
            EXPECT_TRUE(listed) << row.keys;
        }
        // Keys in one column, what they do in another after a gap.
        float keysRight = 0, actionsLeft = static_cast<float>(size.width);
        // The rightmost edge of the bold texts against the leftmost start of the others, over all
        // rows, so one long key name can close the gap for the whole list.
        for (const PlacedText& text : layout.texts) {
            if (text.bold)
                keysRight = std::max(keysRight, text.x + text.width);
            else
                actionsLeft = std::min(actionsLeft, text.x);
        }
        // The gap must be at least the text size, so it grows with the window.
        EXPECT_GE(actionsLeft - keysRight, layout.size) << "no gap between the columns";
    }
}

// Compares sizes at three windows rather than fixing them, apart from a lower limit at each end.
TEST_F(Overlays, TheKeyListsTextGrowsWithTheWindowToBeReadOnALargeScreen)
{
    const float small = layoutKeyList(viewerKeys(), 320, 240, bold, plain).size;
    const float hd = layoutKeyList(viewerKeys(), 1920, 1080, bold, plain).size;
    const float uhd = layoutKeyList(viewerKeys(), 3840, 2160, bold, plain).size;
    EXPECT_GE(small, 7.0f);
    EXPECT_GT(hd, small * 2.0f);
    EXPECT_GE(uhd, 48.0f);  // about as tall on a 4K screen as 12-point text on a 96-dpi one
}

TEST_F(Overlays, AKeyAddedToTheTableIsListed)
{
    std::vector<KeyRow> keys = viewerKeys();
    // The description is long on purpose to strain the width, and the row goes into a copy, so
    // this also shows that the layout follows the table it is given.
    keys.push_back({"R", "a render scale of three times the frame's pixels, or back"});
    for (const WindowSize& size : windowSizes) {
        const TextLayout layout = layoutKeyList(keys, size.width, size.height, bold, plain);
        expectFits(layout, size.width, size.height);
        EXPECT_TRUE(std::any_of(layout.texts.begin(), layout.texts.end(),
                                [](const PlacedText& text) { return text.bold && text.text == "R"; }));
    }
}

TEST_F(Overlays, TheLineFitsEveryWindowWrappingWhatIsLong)
{
    // A long path with no spaces in it, followed by ordinary words, tests wrapping in the
    // narrowest windows.
    const std::string longest = "/home/someone/.config/veskviewer/veskviewer.conf, line 12: bad value for volume; it "
                                "and 3 other lines are not used";
    for (const WindowSize& size : windowSizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        for (const std::string& text : {std::string("Paused"), std::string("Segment 3, 0:23.5"), longest,
                                        std::string("The show contains flashing images.\nF softens them.")}) {
            const TextLayout layout = layoutLine(text, size.width, size.height, plain);
            expectFits(layout, size.width, size.height);
            // The placed lines are joined again with single spaces, so a word lost, repeated,
            // split or out of order shows up in the comparison.
            std::string words;
            for (const PlacedText& line : layout.texts)
                words += (words.empty() ? "" : " ") + line.text;
            std::string expected = text;
            // A line break in the text also ends a placed line, so it counts as one space, like a
            // break made by wrapping.
            std::replace(expected.begin(), expected.end(), '\n', ' ');
            EXPECT_EQ(words, expected);
        }
    }
}
