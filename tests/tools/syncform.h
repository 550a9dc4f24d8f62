// The synchronize window as the user has it open, found among the forms on the screen.
#pragma once

#include "platform/vcl/forms.h"
#include "tools/cmpmain.h"

// The open synchronize window (nullptr: none); the window lives only while it is open.
inline TCmpForm* OpenSyncForm()
{
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (auto* form = dynamic_cast<TCmpForm*>(Screen->Forms(i)); form != nullptr)
            return form;
    return nullptr;
}
