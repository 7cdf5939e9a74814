// The programs started here that write held files (platform/stop_requests.h): a second stop
// request ends them before it removes the files, so that none is written again afterwards.
#pragma once

#include <sys/types.h>

namespace platform {

void holdChild(pid_t process);
void releaseChild(pid_t process);

}  // namespace platform
