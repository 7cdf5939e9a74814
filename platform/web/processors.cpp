/*
 * Answers one without asking the system, whatever the machine has.
 */
#include "platform/processors.h"

size_t platform::usableProcessors() { return 1; }
