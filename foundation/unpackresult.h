// The result of extracting or testing one archive member, shared by the built-in unpackers
// (archive/) and the ARJ/LZH library (codecs/): the values cross the library's interface
// unchanged, so both sides take them from this one header.
#pragma once

#include <cstdint>

using UnpackResult = std::int16_t;

constexpr UnpackResult UnpackLibraryMissing = -2;  // the ARJ/LZH library cannot be loaded
constexpr UnpackResult UnpackBusy = -1;            // the engine already works for another caller
constexpr UnpackResult UnpackOk = 0;               // done (also a directory, or a clean test)
constexpr UnpackResult UnpackCrcError = 1;         // CRC differs, or the stream is damaged
constexpr UnpackResult UnpackWriteError = 2;       // the output cannot be created or written
constexpr UnpackResult UnpackReadError = 3;        // the archive cannot be read, or ends early
constexpr UnpackResult UnpackBadHeader = 4;        // invalid header or data
constexpr UnpackResult UnpackCancelled = 5;        // the user stopped it
constexpr UnpackResult UnpackNotSupported = 6;     // method or archive type not supported
constexpr UnpackResult UnpackEncrypted = 7;        // encrypted members are not extracted

// A member whose name would leave the target folder, or whose way there passes a symbolic link,
// is refused as invalid header data: the name is part of the header.
constexpr UnpackResult UnpackUnsafeName = UnpackBadHeader;
