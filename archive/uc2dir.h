// The directory reader for UC2 archives, behind ArchiveFindFirst / ArchiveFindNext.
#pragma once

#include "archive/arclist.h"

int Uc2ListFirst(const char* archivePath, ArchiveSearchRecord& record);
int Uc2ListNext(ArchiveSearchRecord& record);

// Lists from a list file that the UC2 program printed ("uc ~D archive"). archiveTime serves
// entries without a date. The record takes over the file and deletes it when done.
int Uc2ListFromFile(const char* listFile, DWORD archiveTime, ArchiveSearchRecord& record);
