// The -lh1- decoder: LZ77 over a 4096-byte dictionary with adaptive Huffman characters.
#pragma once

#include "codecs/bitinput.h"
#include "codecs/decodeio.h"
#include "codecs/slidewindow.h"

namespace kvcodecs {

// Decodes into the window until the original size is reached. Returns UnpackOk, UnpackWriteError
// or UnpackCancelled (every bit pattern is a valid code here, so there is no data error).
UnpackResult DecodeAdaptiveLh1(BitInput& in, SlideWindow& window);

}  // namespace kvcodecs
