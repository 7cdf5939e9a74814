/*
 * Counts the processors set in this process's affinity mask, answering 1 when the mask can't be
 * read or is zero.
 */
#include "platform/processors.h"

#include <windows.h>

#include <bit>

size_t platform::usableProcessors()
{
    DWORD_PTR process = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0)
        return 1;
    return static_cast<size_t>(std::popcount(static_cast<unsigned long long>(process)));
}
