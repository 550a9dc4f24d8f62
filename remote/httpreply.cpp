/*
 * Turns the bytes of an HTTP reply into state that the caller keeps between calls. Head lines go
 * one by one into an HttpReplyHead until its ended flag is set; the status line has to come before
 * the headers, because it decides whether a "location" counts and it resets what was said about
 * the body. When the head announces a chunked body, the bytes after it go through a
 * ChunkedDecoder, which hands the plain data to a callback. The two parts share no state, so
 * joining them is left to the caller.
 */
#include "remote/httpreply.h"
#include "platform/win16/codepage.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

// HttpReplyHead starts with the value of kFailed, so a head that ends without a status line
// reports a failure.
constexpr HttpGetResult kOk = 0, kFailed = 14, kNotFound = 15, kAuthorization = 17, kForbidden = 18,
                        kServerError = 19, kRedirect = 20, kProxyAuthorization = 23;
constexpr std::size_t kMaxLine = 1000;

std::string Trim(const std::string& text)
{
    std::size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t'))
        ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t'))
        --e;
    return text.substr(b, e - b);
}

}  // namespace

std::int64_t ReadHttpLength(const std::string& text)
{
    // Eighteen digits stay below 10^18 and fit into 64 bits. Longer text is refused even when its
    // first digits are zeros.
    if (text.empty() || text.size() > 18)
        return -1;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so its end is compared too: "12x"
    // gives -1. It accepts a minus sign, hence the test for a negative value.
    if (ec != std::errc() || end != text.data() + text.size() || value < 0)
        return -1;
    return value;
}

// ---- the reply head ----

void ParseHttpReplyLine(HttpReplyHead& head, const std::string& line)
{
    if (head.ended)
        return;
    if (line.empty()) {
        // An interim reply (100 Continue) has a head of its own; the real one follows.
        if (head.status >= 100 && head.status < 200)
            head.status = 0;
        else
            head.ended = true;
        return;
    }
    if (line.compare(0, 7, "HTTP/1.") == 0) {
        // A status that cannot be read counts as 500, a server error. In "HTTP/1.1 404 Not Found"
        // the code stands at offsets 9 to 11.
        int status = 500;
        if (line.size() >= 12 && std::isdigit(static_cast<unsigned char>(line[9])) &&
            std::isdigit(static_cast<unsigned char>(line[10])) && std::isdigit(static_cast<unsigned char>(line[11])))
            status = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
        head.status = status;
        switch (status) {
        case 301: case 302: head.result = kRedirect; break;
        case 400: case 500: case 502: head.result = kServerError; break;
        case 401: head.result = kAuthorization; break;
        case 403: head.result = kForbidden; break;
        case 404: head.result = kNotFound; break;
        case 407: head.result = kProxyAuthorization; break;
        // Success codes land here as well and are turned back into kOk below; a 304 stays a
        // failure.
        default: head.result = kFailed; break;
        }
        // From 400 on the head ends at once, so the headers of such a reply are ignored.
        if (status >= 400) {
            head.ended = true;
            return;
        }
        if (status < 300)
            head.result = kOk;
        // A later status line (after a 100) decides: what earlier ones said about the body goes.
        head.chunked = false;
        head.contentLength = -1;
        head.rangeSeen = false;
        head.rangeStart = -1;
        return;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos)
        return;
    const std::string name = kvwin::LowerText(Trim(line.substr(0, colon)));
    const std::string value = Trim(line.substr(colon + 1));
    if (name == "location") {
        if (head.result == kRedirect && !value.empty()) {
            head.location = value;
            head.located = true;
        }
    } else if (name == "content-length") {
        if (kvwin::LowerText(value) == "unknown")
            return;
        const std::int64_t length = ReadHttpLength(value);
        // The same length given twice passes; two different ones make the reply bad.
        if (length < 0 || (head.contentLength >= 0 && head.contentLength != length))
            head.bad = true;
        else
            head.contentLength = length;
    } else if (name == "content-range") {
        head.rangeSeen = true;
        std::string rest = kvwin::LowerText(value);
        if (rest.compare(0, 6, "bytes ") == 0) {
            rest = Trim(rest.substr(6));
            const std::size_t dash = rest.find('-');
            head.rangeStart = dash == std::string::npos ? -1 : ReadHttpLength(rest.substr(0, dash));
        }
    } else if (name == "transfer-encoding") {
        const std::string v = kvwin::LowerText(value);
        if (v == "chunked")
            head.chunked = true;
        else if (v != "identity")
            head.bad = true;  // a coding this client cannot undo
    }
}

// ---- chunked bodies ----

bool ChunkedDecoder::Feed(const char* data, std::size_t count, const std::function<bool(const char*, std::size_t)>& out)
{
    // The state lives in members, so a size, a line end or the data may be split between two
    // calls. True means no error so far; Done() tells whether the body is complete.
    std::size_t i = 0;
    while (i < count) {
        const char c = data[i];
        switch (state_) {
        case State::Size: {
            int digit = -1;
            if (c >= '0' && c <= '9') digit = c - '0';
            else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            if (digit >= 0) {
                if (digits_ >= 15)  // beyond 60 bits: no body is that large
                    return false;
                // For "1a" this gives 1, then 1 * 16 + 10 = 26 bytes.
                left_ = left_ * 16 + static_cast<unsigned>(digit);
                ++digits_;
            } else if (digits_ == 0) {
                return false;
            } else if (c == ';' || c == ' ' || c == '\t') {
                state_ = State::Extension;
            } else if (c == '\r') {
                state_ = State::SizeLf;
            } else if (c == '\n') {
                // A lone line feed is accepted as the line end. A size of zero announces the last
                // chunk, which has no data.
                state_ = left_ == 0 ? State::Trailer : State::Data;
            } else {
                return false;
            }
            ++i;
            break;
        }
        // The counter of the trailer lines also bounds an extension: more than kMaxLine characters
        // before the line feed are malformed.
        case State::Extension:
            if (c == '\n')
                state_ = left_ == 0 ? State::Trailer : State::Data;
            else if (++trailerLength_ > kMaxLine)
                return false;
            ++i;
            break;
        case State::SizeLf:
            if (c != '\n')
                return false;
            state_ = left_ == 0 ? State::Trailer : State::Data;
            trailerLength_ = 0;
            ++i;
            break;
        case State::Data: {
            // One call of out gets as much of the chunk as this buffer holds. When out returns
            // false, Feed gives up with false too.
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left_, count - i));
            if (!out(data + i, n))
                return false;
            left_ -= n;
            i += n;
            if (left_ == 0)
                state_ = State::DataCr;
            break;
        }
        case State::DataCr:
            if (c == '\r') state_ = State::DataLf;
            else if (c == '\n') { state_ = State::Size; digits_ = 0; trailerLength_ = 0; }
            else return false;
            ++i;
            break;
        case State::DataLf:
            if (c != '\n')
                return false;
            state_ = State::Size;
            digits_ = 0;
            trailerLength_ = 0;
            ++i;
            break;
        case State::Trailer:  // a trailer line; an empty one ends the body
            // Carriage returns are not counted, so "\r\n" is an empty line here just as "\n" is.
            if (c == '\n') {
                if (trailerLength_ == 0) {
                    state_ = State::Done;
                    return true;
                }
                trailerLength_ = 0;
            } else if (c != '\r' && ++trailerLength_ > kMaxLine) {
                return false;
            }
            ++i;
            break;
        case State::TrailerLf:
        case State::Done:
            return true;  // bytes after the end are not the body's
        }
    }
    return true;
}

