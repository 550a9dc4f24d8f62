#include "remote/httpget.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

bool StartsNoCase(const std::string& text, const char* prefix)
{
    const std::size_t n = std::strlen(prefix);
    if (text.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

// Where the text after the scheme begins: "http://" and "ftp://" in any case, else anything up to
// the first "://" (only when anyScheme), else the start.
std::size_t AfterScheme(const std::string& url, bool anyScheme)
{
    if (StartsNoCase(url, "http://"))
        return 7;
    if (StartsNoCase(url, "ftp://"))
        return 6;
    if (anyScheme) {
        const std::size_t at = url.find("://");
        if (at != std::string::npos)
            return at + 3;
    }
    return 0;
}

}  // namespace

UrlParts SplitUrl(const std::string& url, std::size_t maxLen)
{
    UrlParts parts;
    std::string rest = url.substr(AfterScheme(url, true));
    const std::size_t slash = rest.find('/');
    if (slash != std::string::npos) {
        parts.path = rest.substr(slash);
        rest.resize(slash);
    }
    const std::size_t lastAt = rest.rfind('@');
    if (lastAt == std::string::npos) {
        parts.host = rest;
    } else {
        std::size_t at = lastAt;
        std::size_t colon = rest.find(':');
        if (colon == std::string::npos || colon > at) {
            // No password: the user name ends at its first '@'.
            at = rest.find('@');
            colon = rest.find(':');
            if (colon != std::string::npos && colon > at)
                colon = std::string::npos;
        }
        parts.host = rest.substr(at + 1);
        if (colon == std::string::npos) {
            parts.user = rest.substr(0, at);
        } else {
            parts.user = rest.substr(0, colon);
            parts.password = rest.substr(colon + 1, at - colon - 1);
        }
    }
    for (std::string* p : {&parts.user, &parts.password, &parts.host, &parts.path})
        if (p->size() > maxLen)
            p->resize(maxLen);
    return parts;
}

void SplitUrl(char* url, char* user, char* password, char* host, char* path, std::size_t maxLen)
{
    const std::string text = url != nullptr ? url : "";
    const UrlParts parts = SplitUrl(text, maxLen);
    if (url != nullptr) {
        const std::size_t start = AfterScheme(text, true);
        const std::size_t slash = text.find('/', start);
        if (slash != std::string::npos)
            url[slash] = '\0';
    }
    auto put = [](char* out, const std::string& value) {
        if (out != nullptr) {
            std::memcpy(out, value.data(), value.size());
            out[value.size()] = '\0';
        }
    };
    put(user, parts.user);
    put(password, parts.password);
    put(host, parts.host);
    put(path, parts.path);
}

bool StripUrlPassword(std::string& url)
{
    const std::size_t start = AfterScheme(url, false);
    std::size_t end = url.find('/', start);
    if (end == std::string::npos)
        end = url.size();
    const std::size_t at = url.rfind('@', end == 0 ? 0 : end - 1);
    if (at == std::string::npos || at < start)
        return false;
    const std::size_t colon = url.find(':', start);
    if (colon == std::string::npos || colon > at)
        return false;
    url.erase(colon, at - colon);
    return true;
}

bool StripUrlPassword(char* url)
{
    if (url == nullptr)
        return false;
    std::string text = url;
    if (!StripUrlPassword(text))
        return false;
    std::memcpy(url, text.c_str(), text.size() + 1);
    return true;
}

void UrlEncodeText(std::string& text, std::size_t maxLen, bool reserved)
{
    static const char kReserved[] = ";:@&=+\"#%<>";
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        const bool encode = c == ' ' || (reserved && std::strchr(kReserved, c) != nullptr && c != '\0');
        if (!encode) {
            ++i;
            continue;
        }
        if (text.size() + 2 > maxLen)
            break;  // no room to grow: the rest stays as it is
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
        text.replace(i, 1, hex);
        i += 3;
    }
}
