// comdlg32: the 32-bit open and save dialogs, over the same dialog as COMMDLG's.
#include "platform/win16/commdlg.h"
#include "platform/win32/winprocess.h"

// GetOpenFileNameA: Windows shows the open dialog of the 32-bit record (76 bytes there) and puts
// the chosen path into its file buffer. Here the dialog of COMMDLG; hooks and templates are not
// used.
BOOL GetOpenFileNameA(OPENFILENAMEA* record)
{
    return kvwin::RunFileRecord(record, false, kOpenFileNameSize32);
}

// GetSaveFileNameA: the same as a save dialog.
BOOL GetSaveFileNameA(OPENFILENAMEA* record)
{
    return kvwin::RunFileRecord(record, true, kOpenFileNameSize32);
}
