// A fresh process has no registration-database key open: the open-key table is emptied with the
// rest of the process-wide state.
#include "platform/host/globalreset.h"
#include "platform/win16/registry.h"

namespace {

const kvhost::GlobalReset kOpenKeysResetRegistered(kvhost::ResetStage::Platform,
                                                   &kvreg::CloseAllKeys);

}  // namespace
