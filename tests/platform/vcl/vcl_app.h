// The Qt application that the class library's tests run in (offscreen).
#pragma once

#include <cstdlib>

#include "platform/vcl/forms.h"

inline void EnsureVclApplication()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "vcl_test";
    static char* argv[] = {name, nullptr};
    Application->Initialize(argc, argv);
}
