// A fresh process has no registration-database key open and has read no settings file yet: the
// open-key table and the parsed-file caches are emptied with the rest of the process-wide state.
#include "platform/host/globalreset.h"
#include "platform/win16/profile.h"
#include "platform/win16/registry.h"

namespace {

const kvhost::GlobalReset kOpenKeysResetRegistered(kvhost::ResetStage::Platform,
                                                   &kvreg::CloseAllKeys);
const kvhost::GlobalReset kRegistryCacheResetRegistered(kvhost::ResetStage::Platform,
                                                        &kvreg::ResetRegistryCache);
const kvhost::GlobalReset kProfileCacheResetRegistered(kvhost::ResetStage::Platform,
                                                       &kvprofile::ResetProfileCache);

}  // namespace
