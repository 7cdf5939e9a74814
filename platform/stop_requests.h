// Requests from outside to stop (Ctrl+C in a terminal, kill, the terminal closed), caught so
// that a program ends its work at a whole step instead of dying halfway through a write.
#pragma once

namespace platform {

// From now on the interrupt, terminate and hang-up requests are recorded, not obeyed; a
// second one of them ends the process at once, for a user who does not want to wait.
void catchStopRequests();

// The first request received ("SIGINT", "SIGTERM", "SIGHUP"), or null.
const char* stopRequest();

}  // namespace platform
