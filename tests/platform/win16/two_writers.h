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

// Each of two writers puts keys numbered entries (write(writer, i)) at the same moment; gives
// how many of the 2 * keys entries read back (present(writer, i)), or -1 when a write failed.
inline int EntriesAfterTwoWriters(int keys, const std::function<bool(int writer, int i)>& write,
                                  const std::function<bool(int writer, int i)>& present)
{
    const bool ok = RunTwoWritersAtOnce([&](int writer) {
        for (int i = 0; i < keys; ++i)
            if (!write(writer, i))
                return false;
        return true;
    });
    if (!ok)
        return -1;
    int count = 0;
    for (int writer = 0; writer < 2; ++writer)
        for (int i = 0; i < keys; ++i)
            count += present(writer, i) ? 1 : 0;
    return count;
}

}  // namespace kvtest
