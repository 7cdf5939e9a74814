/*
 * Builds a tune as one grid of tracker cells and returns it as the bytes of an XM module.
 * compose() walks the section table bar by bar, laying drums, bass, arpeggio and pads into a Song
 * and then that section's lead phrases; the pick-up, crashes and stabs tied to fixed seconds go in
 * last and replace whatever cell they land on. writeSoundtrack() slices the grid into patterns and
 * attaches the synthesised instruments. Time is counted in rows, 8 to the second, so speed, tempo
 * and the second-to-row sums must change together.
 */
#include "standin/soundtrack.h"

#include "standin/synth.h"
#include "standin/xm_writer.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr int RowsPerBar = 16;  // a bar is two seconds: speed 6 at 120 BPM gives 8 rows a second
constexpr int Bars = 60;
constexpr int Rows = Bars * RowsPerBar;
constexpr int RowsPerPattern = 64;

// The order is the column order within a row of cells. ChannelCount stays last, since it gives
// both the width of the grid and the module's channel count.
enum Channel { Kick, Snare, Hat, Bass, Lead, Echo, Arp, PadLow, PadMid, PadHigh, Stab, Crash, ChannelCount };
// Cells name instruments by these numbers, from 1 because 0 in a cell means none. The order must
// match the list in writeSoundtrack(): LeadSynth is 7, the seventh entry there.
enum Instrument : uint8_t { KickDrum = 1, SnareDrum, ClosedHat, OpenHat, CrashCymbal, BassSynth, LeadSynth, PulseSynth, PadSynth, StabSynth };

// "A4", "C#5": the XM note number (C-0 is 1).
uint8_t note(const std::string& name)
{
    // Octave digits turn over at C, so A and B are the high end of their octave: A4 is 4 * 12 + 9
    // + 1 = 58 and C#5 is 5 * 12 + 1 + 1 = 62. The name is not checked, so it must start with a
    // capital A to G.
    static const int semitones[] {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    int semitone = semitones[name[0] - 'A'];
    size_t at = 1;
    if (name[at] == '#') {
        ++semitone;
        ++at;
    }
    return static_cast<uint8_t>((name[at] - '0') * 12 + semitone + 1);
}

// The root drives bass, arpeggio and stabs at different octaves, the voicing goes to the three pad
// channels, and `minor` picks the arpeggio's third.
struct Chord {
    const char* root;  // bass octave
    const char* voicing[3];
    bool minor;
};

const Chord Am {"A2", {"E4", "A4", "C5"}, true};
const Chord F {"F2", {"F4", "A4", "C5"}, false};
const Chord C {"C3", {"E4", "G4", "C5"}, false};
const Chord G {"G2", {"D4", "G4", "B4"}, false};
const Chord Em {"E2", {"E4", "G4", "B4"}, true};
const Chord* const MainChords[] {&Am, &F, &C, &G};
const Chord* const BridgeChords[] {&F, &G, &Em, &Am};

// Melodies, one token per row: a note, "." to let it ring, "=" for a key-off.
const char* const Phrases[] {
    // A
    "E5 . . . A4 . . . C5 . E5 . D5 . C5 . "
    "A4 . . . . . . . F4 . A4 . C5 . . . "
    "G4 . . . C5 . . . E5 . G5 . E5 . D5 . "
    "D5 . . . B4 . . . G4 . . . = . . . ",
    // B
    "A5 . . . G5 . E5 . . . D5 . E5 . . . "
    "C5 . . . A4 . . . C5 . D5 . F5 . E5 . "
    "E5 . . . . . G5 . . . E5 . C5 . D5 . "
    "D5 . . . . . . . B4 . D5 . G5 . . . ",
    // C, over the bridge chords
    "C5 . . . . . . . A4 . . . C5 . . . "
    "D5 . . . . . . . B4 . . . G4 . . . "
    "E5 . . . . . . . G5 . . . B5 . . . "
    "A5 . . . . . . . . . . . = . . . ",
};
const char* const PickUp = "E4 . G4 . A4 . C5 . ";  // into the first phrase, half a bar

// The table's sections follow one another from bar 0 to bar 60 without gap or overlap, so a bar
// belongs to exactly one of them.
struct Section {
    int firstBar, endBar;
    // Must not lie after firstBar, or chordAt() would get a negative index. A start before
    // firstBar continues a progression: bar 20 with a start of 19 gives index 1, F, rather than
    // Am.
    int chordStart;  // the bar where the progression starts over
    bool bridge;
    const char* kick;   // 16-row drum lines: 'x' hit, '-' soft hit
    const char* snare;
    const char* hat;    // 'o' an open hat
    bool bass, pad;
    int arpVolume;      // 0: no arpeggio
    const char* lead;   // a phrase letter for every four bars, cut at the section's end
};

constexpr const char* Four = "x...x...x...x...";
constexpr const char* Backbeat = "....x.......x...";
constexpr const char* Eighths = "-.x.-.x.-.x.-.xo";
constexpr const char* Sixteenths = "-x-x-x-x-x-x-xox";
constexpr const char* Roll = "x-x-xxxxxxxxxxxx";
constexpr const char* Nothing = "................";

const Section Sections[] {
    {0, 4, 0, false, Nothing, Nothing, Nothing, false, true, 20, ""},
    {4, 5, 0, false, Nothing, Nothing, Eighths, true, true, 28, ""},
    {5, 9, 0, false, Four, Nothing, Eighths, true, true, 30, ""},
    {9, 10, 0, false, "x...............", "xxxxxxxx........", Eighths, true, true, 30, ""},
    {10, 20, 10, false, Four, Backbeat, Sixteenths, true, true, 26, "ABA"},
    {20, 21, 19, false, Nothing, Roll, Sixteenths, true, true, 34, ""},
    {21, 29, 21, false, Four, Backbeat, Sixteenths, true, true, 26, "BA"},
    {29, 30, 28, false, Four, Roll, Eighths, true, true, 26, ""},
    {30, 34, 30, true, Nothing, Nothing, Eighths, false, true, 22, "C"},
    {34, 36, 34, false, Four, "............xxxx", Sixteenths, true, true, 30, ""},
    {36, 52, 36, false, Four, Backbeat, Sixteenths, true, true, 26, "ABAB"},
    {52, 56, 52, true, Four, Backbeat, Sixteenths, true, true, 26, "C"},
    {56, 58, 56, false, Four, Backbeat, Eighths, true, true, 26, ""},
    {58, 60, 58, false, Nothing, Nothing, Nothing, false, true, 20, ""},
};

// Volume 0 becomes 0x10, which sets silence, while a plain 0 in the column sets nothing.
uint8_t volume(int v) { return static_cast<uint8_t>(0x10 + std::clamp(v, 0, 64)); }

struct Song {
    std::vector<XmCell> cells = std::vector<XmCell>(static_cast<size_t>(Rows) * ChannelCount);
    XmCell& at(int row, Channel channel) { return cells[static_cast<size_t>(row) * ChannelCount + channel]; }
    // A negative volume leaves the volume column empty.
    void play(int row, Channel channel, uint8_t n, uint8_t instrument, int vol, uint8_t effect = 0,
              uint8_t parameter = 0)
    {
        // An echo is placed three rows after its note, so it can fall past the last row; it is
        // dropped here because at() does not check its range.
        if (row < 0 || row >= Rows)
            return;
        // The whole cell is replaced, effect included, so the last call for a row and channel
        // wins.
        at(row, channel) = {n, instrument, vol < 0 ? uint8_t {0} : volume(vol), effect, parameter};
    }
};

const Chord& chordAt(const Section& s, int bar)
{
    // Bar 17 of the section that starts at 10 gives 7 % 4 = 3, which is G.
    const int index = (bar - s.chordStart) % 4;
    return *(s.bridge ? BridgeChords : MainChords)[index];
}

void writeDrums(Song& song, int row, const Section& s, int step)
{
    if (s.kick[step] != '.')
        song.play(row, Kick, note("C4"), KickDrum, s.kick[step] == 'x' ? 64 : 40);
    if (s.snare[step] != '.') {
        // Rolls swell towards the end of the bar.
        const bool rolling = std::count(s.snare, s.snare + RowsPerBar, 'x') > 2;
        // A plain backbeat has two hits and plays at 56. With more than two, the level follows the
        // step, from 22 on step 0 to 52 on step 15.
        song.play(row, Snare, note("C4"), SnareDrum, rolling ? 22 + step * 2 : 56);
    }
    if (s.hat[step] == 'o')
        song.play(row, Hat, note("C4"), OpenHat, 40);
    else if (s.hat[step] != '.')
        song.play(row, Hat, note("C4"), ClosedHat, s.hat[step] == 'x' ? 44 : 24);
}

// One phrase from `row` up to `end`; the echo channel repeats it three rows later,
// softer and on the other side.
void writeMelody(Song& song, int row, int end, const char* phrase)
{
    std::string token;
    // A row passes only when a token ends, so doubled spaces shift nothing, and the closing 0 ends
    // a last token that has no space after it. Reaching `end` cuts the phrase short.
    for (const char* p = phrase; row < end; ++p) {
        if (*p != ' ' && *p != 0) {
            token += *p;
            continue;
        }
        if (!token.empty()) {
            if (token == "=") {
                song.play(row, Lead, XmKeyOff, 0, -1);
                song.play(row + 3, Echo, XmKeyOff, 0, -1);
            } else if (token != ".") {
                // Effect 8 sets the panning, with 0x80 as the centre: the lead sits left at 0x60
                // and its echo right at 0xB0. Echoes can spill into the three rows from `end` on,
                // just before the first echo of a phrase starting there.
                song.play(row, Lead, note(token), LeadSynth, 44, 0x08, 0x60);
                song.play(row + 3, Echo, note(token), LeadSynth, 18, 0x08, 0xB0);
            }
            ++row;
            token.clear();
        }
        if (*p == 0)
            break;
    }
}

// The flashes of the show's last segment: 18-second cycles from 42 s.
void writeStabs(Song& song)
{
    const float moments[] {2, 4, 4.5f, 7, 12, 14, 14.5f, 15};
    // Cycles start at 42, 60, 78, 96 and 114 s. The last one outlasts the 120 s tune, which is why
    // rows past the end are skipped below.
    for (float cycle = 42; cycle < Rows / 8.0f; cycle += 18)
        for (float m : moments) {
            // For example, 42 + 4.5 s is row 372, in bar 23, where the chord is C: its root C3 is
            // raised an octave to C4.
            const int row = static_cast<int>(std::lround((cycle + m) * 8));
            if (row >= Rows)
                continue;
            const int bar = row / RowsPerBar;
            for (const Section& s : Sections)
                if (bar >= s.firstBar && bar < s.endBar)
                    song.play(row, Stab, static_cast<uint8_t>(note(chordAt(s, bar).root) + 12), StabSynth, 48);
        }
}

Song compose()
{
    Song song;
    for (const Section& s : Sections) {
        for (int bar = s.firstBar; bar < s.endBar; ++bar) {
            const Chord& chord = chordAt(s, bar);
            const int first = bar * RowsPerBar;
            for (int step = 0; step < RowsPerBar; ++step) {
                const int row = first + step;
                writeDrums(song, row, s, step);
                // Eighth notes on the root, louder on the beat, with three of them jumping up an
                // octave.
                if (s.bass && step % 2 == 0) {
                    const bool octave = step == 4 || step == 10 || step == 14;
                    song.play(row, Bass, static_cast<uint8_t>(note(chord.root) + (octave ? 12 : 0)), BassSynth,
                              step % 4 == 0 ? 56 : 44);
                }
                if (s.arpVolume > 0) {
                    // The two digits are semitones above the note: 3 and 7 make a minor triad, 4
                    // and 7 a major one.
                    const uint8_t arpeggio = chord.minor ? 0x37 : 0x47;
                    // Only the opening section swells: its arpeggio notes go from volume 10 at row
                    // 0 to 10 + 21 = 31 at row 56.
                    const int swell = s.firstBar == 0 ? (row * 24) / (4 * RowsPerBar) : 0;
                    // The note is struck twice a bar, but an arpeggio acts only on rows that carry
                    // it. The rows between get the parameter alone, so the note rings on.
                    if (step % 8 == 0)
                        song.play(row, Arp, static_cast<uint8_t>(note(chord.root) + 24), PulseSynth, s.arpVolume - 10 + swell,
                                  0x00, arpeggio);
                    else
                        song.at(row, Arp).parameter = arpeggio;
                }
            }
            if (s.pad) {
                const Channel pads[] {PadLow, PadMid, PadHigh};
                for (int i = 0; i < 3; ++i)
                    song.play(first, pads[i], note(chord.voicing[i]), PadSynth, s.bridge ? 40 : 30);
            }
        }
        // "ABA" over bars 10 to 20 starts phrases at bars 10, 14 and 18, and the last is cut after
        // two bars.
        for (int i = 0; s.lead[i] != 0; ++i)
            writeMelody(song, (s.firstBar + 4 * i) * RowsPerBar, s.endBar * RowsPerBar, Phrases[s.lead[i] - 'A']);
    }
    // The picture segments' moments: the lead enters at 19 s, the 3D logo arrives at 42 s.
    writeMelody(song, 19 * 8, 20 * 8, PickUp);
    // These are rows 152, 336, 480 and 576; the last three open the sections at bars 21, 30 and
    // 36.
    for (int second : {19, 42, 60, 72})
        song.play(second * 8, Crash, note("C4"), CrashCymbal, 50);
    writeStabs(song);
    return song;
}

XmInstrument instrument(XmSample sample, uint8_t vol, std::vector<XmEnvelopePoint> envelope = {},
                        int sustain = -1, uint16_t fadeout = 0)
{
    XmInstrument i;
    sample.volume = vol;
    i.sample = std::move(sample);
    i.volumeEnvelope = std::move(envelope);
    // An index into the envelope, counted from 0. The level holds at that point until a key-off;
    // -1 means no hold.
    i.sustainPoint = sustain;
    i.fadeout = fadeout;
    return i;
}

}  // namespace

std::vector<uint8_t> writeSoundtrack()
{
    const Song song = compose();
    XmModule module;
    module.name = "VeskViewer";
    module.channels = ChannelCount;
    module.speed = 6;
    module.bpm = 120;
    // 960 rows make 15 patterns, each played once. Bars must stay a multiple of 4, or the rows
    // left over would not be written.
    for (int p = 0; p < Rows / RowsPerPattern; ++p) {
        XmPattern pattern;
        pattern.rows = RowsPerPattern;
        const auto from = song.cells.begin() + static_cast<std::ptrdiff_t>(p) * RowsPerPattern * ChannelCount;
        pattern.cells.assign(from, from + RowsPerPattern * ChannelCount);
        module.patterns.push_back(std::move(pattern));
        module.order.push_back(static_cast<uint8_t>(p));
    }
    // At 120 BPM there are 48 ticks a second, so the lead is at full level after 2 ticks, down to
    // 46 after half a second, and held there.
    XmInstrument lead = instrument(synthLead(), 40, {{0, 0}, {2, 64}, {24, 46}}, 2, 0x500);
    lead.vibratoSweep = 40;
    lead.vibratoDepth = 3;
    lead.vibratoRate = 10;
    module.instruments = {
        instrument(synthKick(), 64),
        instrument(synthSnare(), 48),
        instrument(synthClosedHat(), 30),
        instrument(synthOpenHat(), 28),
        instrument(synthCrash(), 34),
        instrument(synthBass(), 50, {{0, 64}, {8, 46}, {40, 38}}, 2, 0x900),
        lead,
        instrument(synthPulse(), 24, {{0, 64}, {6, 44}}, 1, 0x600),
        instrument(synthPad(), 26, {{0, 0}, {20, 64}, {80, 50}}, 2, 0x180),
        instrument(synthStab(), 44),
    };
    return writeXm(module);
}
