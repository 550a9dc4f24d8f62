// The synchronize tool's view of the connection slots: listing, entering folders, whole-file
// transfers without questions of their own, deleting and the Cancel of a run, each on a slot
// number.
#pragma once

// Fills SyncRemote() (tools/synccompare.h) from the slot table; once, at the program's start.
void InstallSyncSlots();
