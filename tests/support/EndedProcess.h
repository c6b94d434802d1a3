#pragma once

// The id of a process that has ended, for tests of what is left behind by runs that are gone.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

/// Starts a child that ends at once and waits for it: its id names no running process (until the
/// system hands the id out again, which takes a full turn of the id space).
inline pid_t EndedProcess() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

}  // namespace TestSupport
