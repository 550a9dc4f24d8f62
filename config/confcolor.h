// The Color page of the options dialog: the colours of the file lists, a few colours of the
// viewer, and whether colours by file type are used. Every colour is chosen from one list: a
// default entry, sixteen fixed colours and one colour of the user's own.
#pragma once

#include "platform/win16/wintypes.h"

class TDLGCONFIGALL;
class TObject;

// The entries of every colour list: 0 the default (-10), 1 to 16 fixed colours, 17 the user's
// colour (its table value is white).
constexpr int ColorTableEntries = 18;
LONG OptionColorTable(int entry);
constexpr LONG DefaultColor = -10;

// A stored colour: decimal text of at most 9 characters; no number or a negative one is the
// default (-10).
LONG ColorOfText(const char* text);

void BuildColorPage(TDLGCONFIGALL& dialog);
void LoadColorPage(TDLGCONFIGALL& dialog);
void SaveColorPage(TDLGCONFIGALL& dialog);
// The colour an entry of a main colour's list stands for; kind 1 mark, 2 font, 3 background,
// 4 cursor, 5 cursor text.
LONG PaletteEntryColor(TDLGCONFIGALL& dialog, int kind, int entry);
void ColorClick(TDLGCONFIGALL& dialog);
void id_ChooseColorClick(TDLGCONFIGALL& dialog, TObject* sender);
void id_CursorInvertedClick(TDLGCONFIGALL& dialog, TObject* sender);
void id_OtherNameChange(TDLGCONFIGALL& dialog);
void id_OtherColorChange(TDLGCONFIGALL& dialog);
void Button3Click(TDLGCONFIGALL& dialog);
