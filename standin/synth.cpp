/*
 * Computes each instrument's waveform in floating point and turns it into a 16-bit XmSample. Drums
 * and cymbals are one-shot signals shaped by decays and filters; the bass, lead, pulse and pad
 * read band-limited wavetables and carry a loop, while the stab uses a wavetable but simply dies
 * away. Everything ends in finish(), which sets level, loop and transposition, so the mixes before
 * it need no particular scale. Looped signals must hold a whole number of cycles of each layer, or
 * the loop would click.
 */
#include "standin/synth.h"

#include "maths/maths.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace {

constexpr float Rate = 33452;
constexpr int Period = 128;  // samples per cycle at C-4
constexpr float TwoPi = 6.28318531f;

// One band-limited cycle: harmonic k has amplitude weight(k).
struct Wavetable {
    static constexpr int Size = 2048;
    std::array<float, Size> cycle {};
    // Harmonics are summed one by one, so none exists above `harmonics`. At 128 samples a cycle
    // the limit is harmonic 64, and a layer read at twice the speed reaches it with half as many.
    Wavetable(int harmonics, const std::function<float(int)>& weight)
    {
        for (int k = 1; k <= harmonics; ++k) {
            const float w = weight(k);
            if (w == 0)
                continue;
            for (int i = 0; i < Size; ++i)
                cycle[i] += w * maths::sin(TwoPi * static_cast<float>(k) * static_cast<float>(i) / Size);
        }
    }
    // phase in cycles
    float at(double phase) const
    {
        // Only the fraction of the phase counts, so callers may let it grow over many cycles. The
        // modulo below joins the last table entry to the first.
        const double p = (phase - std::floor(phase)) * Size;
        const int i = static_cast<int>(p);
        const float f = static_cast<float>(p - i);
        return cycle[i] * (1 - f) + cycle[(i + 1) % Size] * f;
    }
};

float sawWeight(int k) { return 1.0f / static_cast<float>(k); }

// Scales to a peak of `peak` of full range and names the sample.
XmSample finish(const char* name, std::vector<float> signal, float peak, uint32_t loopStart = 0,
                uint32_t loopLength = 0)
{
    // The small floor keeps an all-zero signal from dividing by zero.
    float largest = 1e-6f;
    for (float v : signal)
        largest = std::max(largest, std::fabs(v));
    XmSample sample;
    sample.name = name;
    sample.pcm.reserve(signal.size());
    // A peak of 0.98 puts the loudest value at 32113. Peaks up to 1 stay within 16 bits.
    for (float v : signal)
        sample.pcm.push_back(static_cast<int16_t>(std::lround(v / largest * peak * 32767)));
    sample.loopStart = loopStart;
    sample.loopLength = loopLength;
    sample.relativeNote = 24;
    return sample;
}

// Deterministic white noise in [-1, 1].
struct Noise {
    // Must not be 0, from which the shifts would never leave. Each user starts a fresh Noise, so
    // the samples come out the same on every run.
    uint32_t state = 0x12345678;
    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1;
    }
};

// Removes what lies below roughly `cutoff` Hz (one pole).
void highPass(std::vector<float>& s, float cutoff)
{
    // The share of the old value kept at each step: about 0.32 at 6000 Hz, closer to 1 for lower
    // cutoffs, which makes `low` follow more slowly. What `low` follows is then subtracted.
    const float a = maths::exp(-TwoPi * cutoff / Rate);
    float low = 0;
    for (float& v : s) {
        low = low * a + v * (1 - a);
        v -= low;
    }
}

// The same one-pole follower as in highPass(), but here its value replaces the signal.
void lowPass(std::vector<float>& s, float cutoff)
{
    const float a = maths::exp(-TwoPi * cutoff / Rate);
    float low = 0;
    for (float& v : s)
        v = low = low * a + v * (1 - a);
}

size_t samplesFor(float seconds) { return static_cast<size_t>(seconds * Rate); }

// Metallic partials (square waves at unrelated pitches), the body of hats and cymbals.
float metal(float t)
{
    // Each of the six waves adds 1 or -1, so the sum divided by 6 stays within -1 to 1, like the
    // noise it is mixed with.
    float sum = 0;
    for (float f : {205.3f, 304.4f, 369.6f, 522.7f, 540.0f, 800.0f})
        sum += maths::sin(TwoPi * f * 1.7f * t) > 0 ? 1.0f : -1.0f;
    return sum / 6;
}

// `decay` is per second: at 9, the open hat is still at about 4% when its 0.35 s end, so the last
// 200 samples are ramped down to avoid a click.
std::vector<float> cymbal(float seconds, float decay, float metalShare, float cutoff)
{
    std::vector<float> s(samplesFor(seconds));
    Noise noise;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / Rate;
        s[i] = (noise.next() * (1 - metalShare) + metal(t) * metalShare) * maths::exp(-t * decay);
    }
    // Two passes of the one-pole filter cut the lows more steeply than one.
    highPass(s, cutoff);
    highPass(s, cutoff);
    for (size_t i = 0; i < s.size(); ++i)  // fade the tail to silence
        s[i] *= std::min(1.0f, static_cast<float>(s.size() - i) / 200.0f);
    return s;
}

}  // namespace

XmSample synthKick()
{
    std::vector<float> s(samplesFor(0.42f));
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / Rate;
        const float pitch = 48 + 190 * maths::exp(-t * 32);
        // The pitch falls from 238 Hz towards 48 Hz, so the phase is summed sample by sample;
        // multiplying the current pitch by the time would bend the sweep.
        phase += pitch / Rate;
        const float body = maths::sin(TwoPi * static_cast<float>(phase)) * maths::exp(-t * 6.5f);
        const float click = (i < 60 ? 1.0f - static_cast<float>(i) / 60 : 0.0f) * 0.6f;
        // tanh rounds off the peaks where body and click add up, instead of clipping them.
        s[i] = maths::tanh(1.8f * (body + click));
    }
    return finish("kick", s, 0.98f);
}

XmSample synthSnare()
{
    std::vector<float> s(samplesFor(0.3f));
    std::vector<float> rattle(s.size());
    Noise noise;
    for (float& v : rattle)
        v = noise.next();
    highPass(rattle, 1200);
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / Rate;
        // The tone decays about twice as fast as the rattle: after 0.1 s it is at 6%, the rattle
        // at 27%.
        const float tone = (maths::sin(TwoPi * 185 * t) * 0.7f + maths::sin(TwoPi * 330 * t) * 0.4f) * maths::exp(-t * 28);
        s[i] = maths::tanh(1.5f * (tone + rattle[i] * 0.9f * maths::exp(-t * 13)));
    }
    return finish("snare", s, 0.95f);
}

XmSample synthClosedHat() { return finish("closed hat", cymbal(0.07f, 60, 0.5f, 6000), 0.8f); }
XmSample synthOpenHat() { return finish("open hat", cymbal(0.35f, 9, 0.5f, 5500), 0.8f); }
XmSample synthCrash() { return finish("crash", cymbal(1.6f, 2.6f, 0.3f, 3000), 0.9f); }

XmSample synthBass()
{
    // The filter closes over the first 0.35 s, then the last, dark cycle repeats.
    const Wavetable bright(24, sawWeight), dark(5, sawWeight);
    const Wavetable sub(1, [](int) { return 1.0f; });
    // A whole number of cycles, 11520 samples, so the loop starts at phase 0 and its end runs
    // smoothly into its start.
    const size_t attack = Period * 90;
    std::vector<float> s(attack + Period);
    const float end = maths::exp(-9.0f * static_cast<float>(attack) / Rate);
    for (size_t i = 0; i < s.size(); ++i) {
        // Time stops at `attack`, which keeps the filter closed and the tone unchanged through the
        // looped cycle.
        const float t = static_cast<float>(std::min(i, attack)) / Rate;
        // Rescaled to run from exactly 1 at the start to 0 at the loop; the plain exponential
        // would still be at about 0.045 there and leave a step in tone.
        const float open = std::max(0.0f, (maths::exp(-9 * t) - end) / (1 - end));
        const double phase = static_cast<double>(i) / Period;
        s[i] = bright.at(phase) * open + dark.at(phase) * (1 - open) * 0.9f + sub.at(phase) * 0.5f;
    }
    return finish("bass", s, 0.9f, attack, Period);
}

XmSample synthLead()
{
    // Three saws 1% apart, over a loop that holds a whole number of cycles of each.
    const Wavetable saw(20, sawWeight);
    // 100 cycles of the middle saw are 101 and 99 of the others. With a count that is not a
    // multiple of 100 they would not close the loop.
    const int cycles = 100;
    std::vector<float> s(static_cast<size_t>(Period) * cycles);
    for (size_t i = 0; i < s.size(); ++i) {
        const double base = static_cast<double>(i) / Period;
        s[i] = saw.at(base) + 0.8f * saw.at(base * 101 / 100) + 0.8f * saw.at(base * 99 / 100 + 0.3);
    }
    return finish("lead", s, 0.9f, 0, static_cast<uint32_t>(s.size()));
}

XmSample synthPulse()
{
    // A quarter-duty pulse: a saw minus a shifted copy of itself.
    const Wavetable saw(28, sawWeight);
    std::vector<float> s(Period * 4);
    for (size_t i = 0; i < s.size(); ++i) {
        const double phase = static_cast<double>(i) / Period;
        // Harmonics 4, 8, 12 and so on shift by whole cycles, so they cancel, which gives the
        // pulse its hollow sound.
        s[i] = saw.at(phase) - saw.at(phase + 0.25);
    }
    return finish("pulse", s, 0.85f, 0, static_cast<uint32_t>(s.size()));
}

XmSample synthPad()
{
    const Wavetable soft(10, [](int k) { return 1.0f / static_cast<float>(k * k) + (k % 2 ? 0.0f : 0.02f); });
    // Over 200 cycles the layers complete 200, 201, 199 and 401, all whole numbers. The added
    // offsets only keep them from starting in step.
    const int cycles = 200;
    std::vector<float> s(static_cast<size_t>(Period) * cycles);
    for (size_t i = 0; i < s.size(); ++i) {
        const double base = static_cast<double>(i) / Period;
        s[i] = soft.at(base) + soft.at(base * 201 / 200 + 0.2) + soft.at(base * 199 / 200 + 0.5) +
               0.5f * soft.at(base * 2 * 401 / 400);
    }
    return finish("pad", s, 0.9f, 0, static_cast<uint32_t>(s.size()));
}

XmSample synthStab()
{
    // Root, fifth and octave of brassy saws with a closing filter.
    const Wavetable saw(18, sawWeight);
    std::vector<float> s(samplesFor(0.55f));
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / Rate;
        const double phase = static_cast<double>(i) / Period;
        // The last factor ramps up over the first 2.5 ms, so the note starts without a click. With
        // no loop, the ratios need not fit whole cycles.
        s[i] = (saw.at(phase) + saw.at(phase * 1.4983) * 0.8f + saw.at(phase * 2.004) * 0.6f) *
               maths::exp(-t * 5) * std::min(1.0f, t * 400);
    }
    lowPass(s, 3500);
    return finish("stab", s, 0.9f);
}
