// The common texts that drawing code uses without a lookup: heap copies of numbered texts,
// loaded at start and again after a language change.
#pragma once

void LoadMessageStrings();
void FreeMessageStrings();
void ReloadMessageStrings();
// Loads the common texts once and chains FreeMessageStrings as an exit routine.
void InitMessageStrings();

// The common text of a number of the table; an empty text for any other number or before the
// texts are loaded.
const char* MessageString(int number);
