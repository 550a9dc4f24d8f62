// The program's built-in string table: the texts of data/strings.lng, compiled into the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win16/wintypes.h"

struct NumberedText {
    int number;
    std::string text;  // escapes decoded
};

// The texts of a table in the language-file form (number=text lines, quotes and escapes as in a
// language file), in file order. Lines of another shape are skipped.
std::vector<NumberedText> ParseTextTable(std::string_view data);

// The whole built-in table, sorted by number.
const std::vector<NumberedText>& BuiltinTexts();

// LoadString for the program's own texts: the text of a number into buffer (at most room
// characters plus the terminator); the length, or -1 when the table has no such number.
int LoadBuiltinText(int number, char* buffer, int room);
