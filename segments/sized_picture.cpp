/*
 * Decodes pack pictures in parallel and refuses those whose size doesn't suit the caller. Threads
 * claim request indices from a shared atomic counter and write a picture slot and an outcome for
 * each. Message boxes wait until every thread has joined, so they appear in request order on the
 * calling thread. A single picture goes through the same path as a batch of one.
 */
#include "segments/sized_picture.h"

#include "assets/jpeg_decode.h"
#include "platform/processors.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// What became of a request, for the messages shown once every picture is read.
struct Outcome {
    enum Kind { Loaded, Missing, TooLarge, WrongSize } kind = Loaded;
    uint32_t width = 0;
    uint32_t height = 0;
};

// A picture of the wrong size is let go like a missing one, with a message naming it.
void showWrongSize(const SizedPicture& request, const Outcome& outcome)
{
    char text[160];
    std::snprintf(text, sizeof text, "picture of %ux%u pixels, where the show takes %u wide and %u or more tall",
                  outcome.width, outcome.height, request.width, request.minHeight);
    MessageBoxA(nullptr, text, request.name, MB_OK);
}

}  // namespace

Image16* loadSizedPicture(const Display& display, const char* name, uint32_t width, uint32_t minHeight)
{
    const SizedPicture request {name, width, minHeight};
    Image16* picture = nullptr;
    loadSizedPictures(display, &request, 1, &picture);
    return picture;
}

void loadSizedPictures(const Display& display, const SizedPicture* requests, size_t count, Image16** pictures)
{
    std::vector<Outcome> outcomes(count);
    std::atomic<size_t> next {0};
    auto decodeSome = [&] {
        // The atomic increment hands each index to exactly one thread, so the slots and outcomes
        // need no lock.
        for (size_t i; (i = next++) < count;) {
            pictures[i] = nullptr;
            FILE* stream = openImage16(DataPack, PackDirectory, requests[i].name);
            if (!stream) {
                outcomes[i].kind = Outcome::Missing;
                continue;
            }
            Outcome& outcome = outcomes[i];
            const PictureSource source {DataPack, requests[i].name, PackDirectory};
            Image16* picture = decodeImage16(stream, source, display.is565, &outcome.width, &outcome.height);
            // A null picture with both sides within the limit stays Loaded, so the closing loop
            // shows nothing for it.
            if (!picture && (outcome.width > MAX_PICTURE_SIDE || outcome.height > MAX_PICTURE_SIDE)) {
                outcome.kind = Outcome::TooLarge;
            } else if (picture && (outcome.width != requests[i].width || outcome.height < requests[i].minHeight)) {
                // The width must match exactly but extra height is accepted: for 320 by 240, a
                // 320x300 picture stays and a 320x200 one is freed.
                outcome.kind = Outcome::WrongSize;
                std::free(picture);
                picture = nullptr;
            }
            pictures[i] = picture;
        }
    };
    // The calling thread decodes too, hence one less: 4 processors and 10 requests give 3 helpers,
    // a single request none.
    std::vector<std::thread> helpers(std::min(platform::usableProcessors(), count) - 1);
    for (std::thread& helper : helpers)
        helper = std::thread(decodeSome);
    decodeSome();
    // Joining comes before the outcomes are read, and the helpers use this function's locals by
    // reference.
    for (std::thread& helper : helpers)
        helper.join();
    for (size_t i = 0; i < count; ++i) {
        if (outcomes[i].kind == Outcome::Missing)
            showMissingImage16(requests[i].name);
        else if (outcomes[i].kind == Outcome::TooLarge)
            showPictureTooLarge(requests[i].name, outcomes[i].width, outcomes[i].height);
        else if (outcomes[i].kind == Outcome::WrongSize)
            showWrongSize(requests[i], outcomes[i]);
    }
}
