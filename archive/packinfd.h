// The "Properties of packed file" dialog: what the archive listing knows of one entry, and the
// user's choice between closing, unpacking and running that entry, or unpacking the whole archive
// and running it. The caller does the unpacking.
#pragma once

#include <string>

#include "archive/arclist.h"
#include "foundation/smallctl.h"
#include "foundation/tovinform.h"
#include "foundation/translate.h"
#include "platform/vcl/stdctrls.h"

class TDLGPACKERINFO : public tTovinForm {
public:
    explicit TDLGPACKERINFO(TComponent* owner);
    const char* WindowClassName() const override { return "TDLGPACKERINFO"; }
    TMyTabbedNotebook* Notebook;
    TLabel* pFile;
    TLabel* Packer;
    TLabel* Originalsize;
    TLabel* Packedsize;
    TLabel* Compressionratio;
    TLabel* Method;
    TLabel* Date;
    TLabel* Time;
    TLabel* Attributes;
    TCopyLabel* packed_file;
    TCopyLabel* packed_packer;
    TCopyLabel* packed_orgsize;
    TCopyLabel* packed_packedsize;
    TCopyLabel* packed_compression;
    TCopyLabel* packed_method;
    TCopyLabel* packed_date;
    TCopyLabel* packed_time;
    TCopyLabel* packed_attr;
    TButton* Close;
    TButton* id_Unpackandstart;
    TButton* Button1;
    TTranslate* Translate1;
};

// The texts the dialog shows for an entry (each field "?" where nothing is known).
struct TPackedFileInfo {
    std::string File, Packer, OriginalSize, PackedSize, Ratio, Method, Date, Time, Attributes;
};
TPackedFileInfo DescribePackedFile(const ArchiveSearchRecord& entry);
void FillPackedFileInfo(const ArchiveSearchRecord& entry, TDLGPACKERINFO& form);

// 0 close, 1 unpack and run this entry, 2 unpack everything and run it.
int ShowPackedFileInfo(HWND owner, const ArchiveSearchRecord& entry);
