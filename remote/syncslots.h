// The synchronize tool's view of the connection slots: listing, entering folders, whole-file
// transfers without questions of their own, deleting and the Cancel of a run, each on a slot
// number.
#pragma once

// Fills the main-form port's sync slots from the slot table (part of the connections' fill at
// the program's start).
void InstallSyncSlots();
