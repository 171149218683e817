// Killing a forked child at a moment of the test's choosing, for tests that
// check what a killed writer leaves behind.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace killedchild {

// Polls ready() every 10 ms for at most a minute: a first writer lives until
// it has written something, however slow the machine.
template <typename Ready>
void waitUntil(Ready ready)
{
    for (int wait = 0; wait < 6000 && !ready(); ++wait)
        usleep(10000);
}

// Kills child with SIGKILL and reaps it; fails unless the signal ended it.
inline void killAndReap(pid_t child)
{
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
}

} // namespace killedchild
