// A small JSON emitter: objects and arrays indented one level per nesting, short number
// arrays kept on one line. Floats keep 9 significant digits so they read back as the same
// 32-bit values; NaN and infinities, which JSON cannot hold, are written as null.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class JsonWriter {
public:
    void beginObject() { open('{', false); }
    void endObject() { close('}'); }
    // `inlined` keeps the array's elements on one line.
    void beginArray(bool inlined = false) { open('[', inlined); }
    void endArray() { close(']'); }
    void key(const char* name);

    void value(double number);
    void value(int64_t number);
    void value(const char* text);
    void null();
    void floats(const float* values, int count);

    const std::string& text() const { return out_; }

private:
    struct Level {
        bool inlined;
        bool empty;
    };
    void open(char bracket, bool inlined);
    void close(char bracket);
    void beforeValue();

    std::string out_;
    std::vector<Level> levels_;
    bool afterKey_ = false;
};
