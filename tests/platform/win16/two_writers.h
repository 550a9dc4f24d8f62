// Two processes that write at the same moment: each child runs the body with its number and
// reports through its exit code; both wait on one pipe, which the parent closes to start them.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace kvtest {

// True when both children ran the body and it answered true in each.
inline bool RunTwoWritersAtOnce(const std::function<bool(int writer)>& body)
{
    int start[2];
    if (pipe(start) != 0)
        return false;
    pid_t children[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
        children[i] = fork();
        if (children[i] == 0) {
            close(start[1]);
            char c;
            while (read(start[0], &c, 1) < 0) {
            }  // end of file: the parent has let both go
            _exit(body(i) ? 0 : 1);
        }
    }
    close(start[0]);
    close(start[1]);
    bool ok = true;
    for (pid_t child : children) {
        int status = 0;
        ok = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
             WEXITSTATUS(status) == 0 && ok;
    }
    return ok;
}

}  // namespace kvtest
