// Runs an outside program for a test (through popen: the command is the test's own text) and
// gives what it printed: raw, or as one line without its trailing line breaks.
#pragma once

#include <cstdio>
#include <string>

namespace kvtest {

inline std::string ToolOutput(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    const int rc = pclose(pipe);
    if (status)
        *status = rc;
    return out;
}

inline std::string ToolLine(const std::string& command)
{
    std::string out = ToolOutput(command);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

}  // namespace kvtest
