// Searches for a byte pattern in a memory buffer (a block of a file as the viewer or find files
// reads it): forward and backward, with or without case, and whole words only. All take byte
// offsets and answer the offset of the match's first byte, or -1; a match always lies wholly
// within the buffer.
//
// The searches without case take the pattern already in lower case, folded in the same character
// set: ANSI text (UTF-8, folded character by character, multi-byte letters included) or OEM text
// (CP437, one byte per character).
//
// The forward searches over a longer buffer first test 16 places at a time for the pattern's
// first and last bytes (SSE2) and compare only where both agree; over a short buffer, or for a
// pattern whose end bytes such a test cannot take, they use Boyer-Moore-Horspool. The backward
// ones look for the pattern's first byte and compare from there.
#pragma once

#include <cstddef>

#include "platform/win16/wintypes.h"

// Forward, the first match at or after start.
long FindTextCase(const void* buffer, const void* pattern, std::size_t bufferLength,
                  std::size_t patternLength, std::size_t start);
long FindText(const void* buffer, const void* pattern, std::size_t bufferLength,
              std::size_t patternLength, std::size_t start, bool ansi);
// FindText with the signature shared by the viewer's and find files' search calls; the two last
// flags have no effect.
long FindTextEx(const void* buffer, const void* pattern, std::size_t bufferLength,
                std::size_t patternLength, std::size_t start, bool ansi, bool unicode, bool utf8);
// From offset 0, without case for "A" to "Z" only.
long FindTextAscii(const void* buffer, const void* pattern, std::size_t bufferLength,
                   std::size_t patternLength);

// Backward, the last match that begins at or before start.
long FindTextBackCase(const void* buffer, const void* pattern, std::size_t bufferLength,
                      std::size_t patternLength, std::size_t start);
long FindTextBack(const void* buffer, const void* pattern, std::size_t bufferLength,
                  std::size_t patternLength, std::size_t start, bool ansi);

// Whole words only: the characters before and after a match are neither letters, digits nor "_".
long FindWordCase(const void* buffer, const void* pattern, std::size_t bufferLength,
                  std::size_t patternLength, std::size_t start);
long FindWord(const void* buffer, const void* pattern, std::size_t bufferLength,
              std::size_t patternLength, std::size_t start, bool ansi);
long FindWordBackCase(const void* buffer, const void* pattern, std::size_t bufferLength,
                      std::size_t patternLength, std::size_t start);
long FindWordBack(const void* buffer, const void* pattern, std::size_t bufferLength,
                  std::size_t patternLength, std::size_t start, bool ansi);

// Entry x = the lower-case form of the byte x as a character of the chosen set (for ANSI only the
// single-byte characters; multi-byte ones are folded by the searches themselves).
void BuildFoldTable(BYTE table[256], bool ansi);
// The upper-case form of one single-byte character of the chosen set.
void UpperCaseChar(char& ch, bool ansi);
