// How many threads the show's work is worth spreading over.
#pragma once

#include <cstddef>

namespace platform {

// Processors this process may run on; one when that cannot be told, and in a browser, where
// the show is built without threads.
size_t usableProcessors();

}  // namespace platform
