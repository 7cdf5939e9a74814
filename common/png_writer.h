// PNG files compressed with zlib, for contact sheets, captured frames and screenshots.
#pragma once

#include "common/files.h"
#include "platform/backend.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct z_stream_s;

// A PNG written a band of rows at a time, so that a picture of any height never lies in
// memory whole: the rows go into the file as they come and the height is filled in at the
// end. The file has its name only once finished (PendingFile); one that is not is removed.
class PngFile {
public:
    PngFile() = default;
    PngFile(const PngFile&) = delete;
    PngFile& operator=(const PngFile&) = delete;
    ~PngFile();

    // Creates `path` for rows `width` pixels wide; false (errno telling why) when it cannot.
    bool open(const std::string& path, int width);
    bool isOpen() const { return file != nullptr; }
    // `rgb8` holds `rows` rows of R, G, B bytes. False once a write has failed.
    bool addRows(const uint8_t* rgb8, int rows);
    // Ends the file; false (errno telling why, the file removed) when any write failed.
    bool finish();
    // Closes and removes an unfinished file; errno tells why the first write failed.
    void discard();

private:
    void put(const std::vector<uint8_t>& bytes);
    // Compresses `size` bytes of filtered rows (none with `finish`, which ends the stream)
    // and writes every full piece of output as an IDAT chunk, the last piece too at the end.
    void deflateRows(const uint8_t* bytes, size_t size, bool finish);

    FILE* file = nullptr;  // the pending file's stream until finished or discarded
    std::optional<PendingFile> pending;
    int width = 0;
    uint32_t height = 0;
    struct EndDeflate {
        void operator()(z_stream_s* stream) const;
    };
    std::unique_ptr<z_stream_s, EndDeflate> stream;
    std::vector<uint8_t> compressed;  // the output not yet in a chunk
    bool failed = false;
    int reason = 0;  // errno of the first failed write
};

// `rgb8` holds width x height pixels of R, G, B bytes, top row first. Returns false when
// the file cannot be written (errno telling why, no file left).
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb8);

// A frame widened to 8-bit channels by repeating top bits, R, G, B, top row first.
std::vector<uint8_t> widenFrame(const platform::FrameView& frame);
