/*
 * Keeps the main window's handle and the hook that creates it, both emptied by a registered reset.
 * CreateMainForm only returns the factory's result; storing the handle is left to
 * SetMainFormHandle.
 */
#include "foundation/mainform.h"

#include "platform/host/globalreset.h"

BYTE RereadOnActivate = 0;
BYTE ActivationRereadPending = 0;
BYTE ToolDialogActive = 0;

namespace {

HWND g_mainForm = 0;
MainFormFactory g_factory = nullptr;

const kvhost::GlobalReset kMainFormResetRegistered(kvhost::ResetStage::Foundation, [] {
    g_mainForm = 0;
    g_factory = nullptr;
});

}  // namespace

HWND MainFormHandle()
{
    return g_mainForm;
}

void SetMainFormHandle(HWND window)
{
    g_mainForm = window;
}

void SetMainFormFactory(MainFormFactory factory)
{
    g_factory = factory;
}

HWND CreateMainForm()
{
    return g_factory != nullptr ? g_factory() : 0;
}
