// The program's start as a benchmark makes it without the program's window.
#pragma once

#include <cstdlib>
#include <string>

#include "foundation/fileio.h"
#include "foundation/thunks.h"
#include "platform/host/hostpath.h"

namespace benchkit {

// The program's state as at its start, with its home (drive C:) in home and its settings in
// config: the host state read again, the system calls bound, long names on.
inline void StartAsTheProgram(const std::string& home, const std::string& config)
{
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    kvhost::ReloadHostState();
    InitCall32();
    BindWin32Functions();
    FsSetLongNameMode(true);
}

}  // namespace benchkit
