// The deflate library (deliverable kdmzip16, file libkdmzip16.so): raw deflate streams (no zlib or
// gzip wrapper) with the CRC-32 of the uncompressed data, for ZIP entries, TGZ and GZ files.
//
// Ordinals of the entry table: 1 FILE_COMPRESS, 2 STARTDEFLATE, 3 DEFLATECHUNK, 4 DONEDEFLATE,
// 5 UPDATEONLYCRC, 6 WEP. The program binds the four streaming calls by name.
#pragma once

#include <cstdint>

#include "platform/win16/wintypes.h"

// The caller-owned stream record. Its fields are those of the compressor's stream, pointer-wide
// here; `state` holds the library's compressor from STARTDEFLATE to DONEDEFLATE. The caller
// clears the record before STARTDEFLATE.
struct DeflateStream {
    const BYTE* next_in;
    WORD avail_in;
    DWORD total_in;
    BYTE* next_out;
    WORD avail_out;
    DWORD total_out;
    const char* msg;
    void* state;
    void* zalloc;
    void* zfree;
    void* opaque;
    WORD data_type;
    DWORD adler;
    DWORD reserved;
};

// DEFLATECHUNK's results.
constexpr WORD DeflateMore = 0;
constexpr WORD DeflateFinished = 1;
constexpr WORD DeflateFailed = 2;

// FILE_COMPRESS's results.
constexpr WORD FileCompressOk = 0;
constexpr WORD FileCompressReadError = 1;
constexpr WORD FileCompressOpenOutputError = 2;
constexpr WORD FileCompressWriteError = 3;
constexpr WORD FileCompressOpenInputError = 4;
constexpr WORD FileCompressCancelled = 5;
constexpr WORD FileCompressBusy = 6;

using FileCompressProc = WORD (*)(const char* input, const char* output, DWORD* crc, WORD level,
                                  HWND progressWindow, WORD commandId);
using StartDeflateProc = std::int16_t (*)(DeflateStream* stream, std::int16_t level, DWORD* crc);
using DeflateChunkProc = WORD (*)(DeflateStream* stream, const BYTE* input, WORD inputLength,
                                  WORD* consumed, BYTE* output, WORD outputRoom, WORD* produced,
                                  DWORD* crc);
using DoneDeflateProc = std::int16_t (*)(DeflateStream* stream);
using UpdateOnlyCrcProc = DWORD (*)(const BYTE* buffer, WORD length, DWORD* crc);

extern "C" {
WORD FILE_COMPRESS(const char* input, const char* output, DWORD* crc, WORD level,
                   HWND progressWindow, WORD commandId);
std::int16_t STARTDEFLATE(DeflateStream* stream, std::int16_t level, DWORD* crc);
WORD DEFLATECHUNK(DeflateStream* stream, const BYTE* input, WORD inputLength, WORD* consumed,
                  BYTE* output, WORD outputRoom, WORD* produced, DWORD* crc);
std::int16_t DONEDEFLATE(DeflateStream* stream);
DWORD UPDATEONLYCRC(const BYTE* buffer, WORD length, DWORD* crc);
}
