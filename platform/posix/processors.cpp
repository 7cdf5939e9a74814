/*
 * Counts the calling thread's affinity mask, so a taskset limit lowers the result.
 */
#include "platform/processors.h"

#include <sched.h>

#include <algorithm>

size_t platform::usableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return static_cast<size_t>(std::max(CPU_COUNT(&set), 1));
}
