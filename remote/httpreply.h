// Reading an HTTP reply: the head line by line, and a chunked body. Nothing here touches a
// socket or a file, so any bytes a server sends can be fed in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The result codes of a request (see THttpGet).
using HttpGetResult = std::int16_t;

// What a reply head said. The parser takes one line at a time (without its line end).
struct HttpReplyHead {
    HttpGetResult result = 14;
    int status = 0;
    bool chunked = false;
    bool rangeSeen = false;
    std::int64_t rangeStart = -1;     // the first byte of a "content-range", -1 none or unreadable
    std::int64_t contentLength = -1;  // -1 none or "UNKNOWN"
    bool bad = false;                 // an unreadable or contradictory length: the reply is refused
    bool located = false;
    std::string location;
    bool ended = false;               // an empty line (or a failure status) ended the head
};
// Feeds one head line.
void ParseHttpReplyLine(HttpReplyHead& head, const std::string& line);

// A decimal length of at most 18 digits and nothing else; -1 when it is not one.
[[nodiscard]] std::int64_t ReadHttpLength(const std::string& text);

// Decodes a chunked body: sizes (hexadecimal, with extensions), data, trailers. Feed returns the
// data bytes found in [data, data + count) through out; false on a malformed stream.
class ChunkedDecoder {
public:
    bool Feed(const char* data, std::size_t count, const std::function<bool(const char*, std::size_t)>& out);
    [[nodiscard]] bool Done() const { return state_ == State::Done; }

private:
    enum class State { Size, Extension, SizeLf, Data, DataCr, DataLf, Trailer, TrailerLf, Done };
    State state_ = State::Size;
    std::uint64_t left_ = 0;
    int digits_ = 0;
    std::size_t trailerLength_ = 0;
};
