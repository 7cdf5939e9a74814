/*
 * Appends JSON text to one string while a stack of levels tracks the open containers. Values, keys
 * and opening brackets all pass through beforeValue, which adds the comma, line break and indent
 * due. The caller must balance opens and closes and follow each key with one value.
 */
#include "tools/scene/json_writer.h"

#include <cmath>
#include <cstdio>

void JsonWriter::beforeValue()
{
    // The key already placed the separator and indent, so its value follows on the same line.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (levels_.empty())
        return;
    Level& level = levels_.back();
    if (!level.empty)
        out_ += level.inlined ? ", " : ",";
    if (!level.inlined)
        out_ += "\n" + std::string(2 * levels_.size(), ' ');
    level.empty = false;
}

void JsonWriter::open(char bracket, bool inlined)
{
    // Must precede the push, as it separates this container from its siblings in the parent.
    beforeValue();
    out_ += bracket;
    // Inside an inlined array everything stays on its line.
    const bool parentInlined = !levels_.empty() && levels_.back().inlined;
    levels_.push_back({inlined || parentInlined, true});
}

void JsonWriter::close(char bracket)
{
    const Level level = levels_.back();
    levels_.pop_back();
    // An empty container closes at once, as [] or {}.
    if (!level.inlined && !level.empty)
        out_ += "\n" + std::string(2 * levels_.size(), ' ');
    out_ += bracket;
    if (levels_.empty())
        out_ += "\n";
}

void JsonWriter::key(const char* name)
{
    value(name);
    out_ += ": ";
    // Set last, because writing the name runs beforeValue, which would clear it.
    afterKey_ = true;
}

void JsonWriter::value(double number)
{
    beforeValue();
    if (!std::isfinite(number)) {
        out_ += "null";
        return;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", number);
    out_ += buffer;
}

void JsonWriter::value(int64_t number)
{
    beforeValue();
    out_ += std::to_string(number);
}

void JsonWriter::value(const char* text)
{
    beforeValue();
    out_ += '"';
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
        if (*c == '"' || *c == '\\') {
            out_ += '\\';
            out_ += static_cast<char>(*c);
        } else if (*c < 0x20 || *c >= 0x7F) {
            // Names are 8-bit text of no stated encoding: each byte becomes its code point.
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", *c);
            out_ += buffer;
        } else {
            out_ += static_cast<char>(*c);
        }
    }
    out_ += '"';
}

void JsonWriter::null()
{
    beforeValue();
    out_ += "null";
}

void JsonWriter::floats(const float* values, int count)
{
    beginArray(true);
    for (int i = 0; i < count; ++i)
        value(static_cast<double>(values[i]));
    endArray();
}
