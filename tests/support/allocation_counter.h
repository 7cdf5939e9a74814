// Counts calls to the global operator new while counting is on; link the
// vesk_allocation_counter library to replace the operators in a test binary.
#pragma once

namespace allocations {
void startCounting();
// The number of allocations since startCounting, counting going on.
long counted();
// The number of allocations since startCounting; counting stops.
long stopCounting();
}  // namespace allocations
