// Faults on demand for the file-system paths that change data: the n-th write of the process
// fails with a chosen errno (ENOSPC, EIO), renames and unlinks fail with a chosen errno (EACCES),
// a file system's flush fails (EIO).
// Tests arm it to show that a failed copy, move or delete leaves every file as it was; nothing
// arms it in the program, and an unarmed hook costs one relaxed atomic load per call.
#pragma once

#include <functional>
#include <string>

namespace kvhost {

// The n-th write from now (1 = the next one) fails with `error`; 0 disarms.
void FailNthWrite(long n, int error);
// Every rename (unlink) from now fails with `error`; 0 disarms.
void FailRenames(int error);
void FailUnlinks(int error);
// Every unlink of an entry named `name` from now fails with `error`, the others go through; 0
// disarms.
void FailUnlinksOf(const std::string& name, int error);
// Every flush of a whole file system from now fails with `error`; 0 disarms.
void FailSyncs(int error);
// The n-th rename from now (1 = the next one) and the count - 1 after it fail with `error`; the
// renames before and after them go through. 0 disarms.
void FailNthRename(long n, int error, long count = 1);
// The file system makes no file without a name (as one without O_TMPFILE): writers fall back to
// hidden names. false disarms.
void RefuseUnnamedFiles(bool refuse);
// A test's change to the disk, made right before the n-th look-up of a Windows path from now
// (1 = the next one), on the thread that looks it up: it puts a swap between two exact steps of
// an operation. n 0 disarms. LookupsSinceArmed counts the look-ups since (a test that tries every
// moment counts them first with an n no operation reaches).
void BeforeNthLookup(long n, std::function<void()> change);
long LookupsSinceArmed();
// Disarms everything.
void ClearFaults();
// Whether any fault is armed: work that could run on several threads then runs on one, so that
// "the n-th write" is the same write on every run.
bool FaultsArmed();

// Called by the write, rename and unlink paths right before the system call: 0 to go on,
// else the errno to report instead of calling.
int FaultBeforeWrite();
int FaultBeforeRename();
int FaultBeforeUnlink();
// The same for the unlink of an entry named `name`.
int FaultBeforeUnlinkOf(const std::string& name);
int FaultBeforeSync();
int FaultBeforeUnnamed();
// Called by the look-up of a Windows path before it looks at the disk.
void FaultBeforeLookup();

}  // namespace kvhost
