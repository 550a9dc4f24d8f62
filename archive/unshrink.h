// Unshrink: the decoder of ZIP method 1 (shrunk).
//
// Shrinking is LZW with codes of 9 to 13 bits. Codes 0-255 are bytes; 256 is followed by a
// control code: 1 widens the codes by one bit, 2 frees every code that is no other code's prefix
// (a partial clear). Each further code defines the next free code as the previous code plus the
// first byte of its own expansion. A code that is still free is the one being defined right now.
#pragma once

#include "archive/unzipstream.h"

// Decodes from the stream while the bit budget of its packed size holds another code.
DecodeResult Unshrink(UnzipStream& s);
