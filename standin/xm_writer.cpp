/*
 * Serialises an XmModule into the bytes of an XM file held in memory. writeXm() checks the counts,
 * then appends the header, the packed patterns, and each instrument followed directly by its
 * single sample. Readers find their way by the sizes stored in the headers, so a field added or
 * removed means changing the matching size constant. Input that fails a check throws, and no
 * partial result is returned.
 */
#include "standin/xm_writer.h"

#include <algorithm>
#include <stdexcept>

namespace {

struct Bytes {
    std::vector<uint8_t> data;
    void u8(uint8_t v) { data.push_back(v); }
    // The format stores numbers low byte first, whatever the machine's own order.
    void u16(uint16_t v) { u8(static_cast<uint8_t>(v)); u8(static_cast<uint8_t>(v >> 8)); }
    void u32(uint32_t v) { u16(static_cast<uint16_t>(v)); u16(static_cast<uint16_t>(v >> 16)); }
    // Fixed-width field: longer text is cut, shorter text padded, and no terminator is added.
    void text(const std::string& s, size_t width, char pad = 0)
    {
        for (size_t i = 0; i < width; ++i)
            u8(static_cast<uint8_t>(i < s.size() ? s[i] : pad));
    }
    void zeros(size_t n) { data.insert(data.end(), n, 0); }
};

// A cell in the packed form: a flag byte naming the fields that follow, unless all five do.
void packCell(Bytes& out, const XmCell& c)
{
    const uint8_t fields[] {c.note, c.instrument, c.volume, c.effect, c.parameter};
    // The high bit marks a packed cell; notes stop at 97, so a raw cell never starts with it. An
    // empty cell is the single byte 0x80, and a note with instrument and volume is 0x87 plus three
    // bytes.
    uint8_t flags = 0x80;
    for (int i = 0; i < 5; ++i)
        if (fields[i] != 0)
            flags = static_cast<uint8_t>(flags | (1u << i));
    // With all five fields set the flag byte would only add a sixth byte, so the cell goes out
    // raw.
    if (flags == 0x9F) {
        for (uint8_t f : fields)
            out.u8(f);
        return;
    }
    out.u8(flags);
    for (int i = 0; i < 5; ++i)
        if (fields[i] != 0)
            out.u8(fields[i]);
}

void writeEnvelope(Bytes& out, const std::vector<XmEnvelopePoint>& points)
{
    // There are always 12 slots of 4 bytes; points beyond the twelfth are left out, and the count
    // written later is capped to match.
    for (size_t i = 0; i < 12; ++i) {
        out.u16(i < points.size() ? points[i].tick : 0);
        out.u16(i < points.size() ? points[i].value : 0);
    }
}

}  // namespace

std::vector<uint8_t> writeXm(const XmModule& module)
{
    if (module.order.empty() || module.order.size() > 256 || module.patterns.size() > 256 ||
        module.instruments.size() > 128 || module.channels < 1 || module.channels > 32)
        throw std::invalid_argument("the module does not fit the XM format");
    Bytes out;
    out.text("Extended Module: ", 17);
    out.text(module.name, 20, ' ');
    out.u8(0x1A);
    out.text("vesk-makedata", 20, ' ');
    out.u16(0x0104);
    // This 4-byte size, eight 2-byte fields and the 256-byte order table, which is padded in full
    // whatever the song's length.
    out.u32(20 + 256);  // header size from this field on
    out.u16(static_cast<uint16_t>(module.order.size()));
    out.u16(module.restart);
    out.u16(static_cast<uint16_t>(module.channels));
    out.u16(static_cast<uint16_t>(module.patterns.size()));
    out.u16(static_cast<uint16_t>(module.instruments.size()));
    out.u16(1);  // linear frequency table
    out.u16(module.speed);
    out.u16(module.bpm);
    for (size_t i = 0; i < 256; ++i)
        out.u8(i < module.order.size() ? module.order[i] : 0);

    for (const XmPattern& pattern : module.patterns) {
        if (pattern.cells.size() != static_cast<size_t>(pattern.rows) * module.channels)
            throw std::invalid_argument("a pattern's cells do not match its size");
        // Packed apart first, because the size has to be written ahead of the data.
        Bytes packed;
        for (const XmCell& cell : pattern.cells)
            packCell(packed, cell);
        // The length of the pattern header itself: 4 + 1 + 2 + 2 bytes.
        out.u32(9);
        out.u8(0);
        out.u16(static_cast<uint16_t>(pattern.rows));
        out.u16(static_cast<uint16_t>(packed.data.size()));
        out.data.insert(out.data.end(), packed.data.begin(), packed.data.end());
    }

    for (const XmInstrument& instrument : module.instruments) {
        const XmSample& s = instrument.sample;
        // Counts everything from this size through the 22 zeros after the fadeout. The 40 further
        // down is the length of the sample header.
        out.u32(263);
        out.text(s.name, 22);
        out.u8(0);
        out.u16(1);  // one sample
        out.u32(40);
        out.zeros(96);  // every note plays sample 0
        writeEnvelope(out, instrument.volumeEnvelope);
        writeEnvelope(out, {});
        out.u8(static_cast<uint8_t>(std::min<size_t>(instrument.volumeEnvelope.size(), 12)));
        out.u8(0);
        // Without a sustain point, -1 is written as 0, and the flag below tells the player to
        // ignore it.
        out.u8(static_cast<uint8_t>(std::max(instrument.sustainPoint, 0)));
        out.u8(0);
        out.u8(0);
        out.zeros(3);
        const bool enveloped = !instrument.volumeEnvelope.empty();
        out.u8(static_cast<uint8_t>((enveloped ? 1 : 0) | (enveloped && instrument.sustainPoint >= 0 ? 2 : 0)));
        out.u8(0);
        out.u8(0);  // sine vibrato
        out.u8(instrument.vibratoSweep);
        out.u8(instrument.vibratoDepth);
        out.u8(instrument.vibratoRate);
        out.u16(instrument.fadeout);
        out.zeros(22);

        // Sample header, then its 16-bit data as differences from the previous value.
        out.u32(static_cast<uint32_t>(s.pcm.size() * 2));
        out.u32(s.loopStart * 2);
        out.u32(s.loopLength * 2);
        out.u8(s.volume);
        out.u8(static_cast<uint8_t>(s.finetune));
        // Bit 0 asks for a forward loop, and 0x10 marks 16-bit data.
        out.u8(static_cast<uint8_t>((s.loopLength > 0 ? 1 : 0) | 0x10));
        out.u8(s.panning);
        out.u8(static_cast<uint8_t>(s.relativeNote));
        out.u8(0);
        out.text(s.name, 22);
        int16_t previous = 0;
        for (int16_t v : s.pcm) {
            // Differences wrap at 65536: from 30000 to -30000 is stored as 5536, and adding it
            // back with the same wrap gives -30000.
            out.u16(static_cast<uint16_t>(static_cast<uint16_t>(v) - static_cast<uint16_t>(previous)));
            previous = v;
        }
    }
    return out.data;
}
