// The URL helpers of the HTTP client, used as well by the session layer and the connection
// dialogs: splitting a URL, taking the password out of one before it is kept, and %-encoding.
#pragma once

#include <cstddef>
#include <string>

// The parts of a URL.
struct UrlParts {
    std::string user, password, host, path;
};

// Splits "[scheme://][user[:password]@]host[/path]": the path keeps its leading '/'; each part
// holds at most maxLen characters.
[[nodiscard]] UrlParts SplitUrl(const std::string& url, std::size_t maxLen = 255);
// The buffer form: url is cut at the first '/' after the host; each part is copied with at most
// maxLen characters (the buffers hold maxLen + 1).
void SplitUrl(char* url, char* user, char* password, char* host, char* path, std::size_t maxLen);

// Removes ":password" from the credentials of an "http://" or "ftp://" URL (or one without a
// scheme); true when something was removed.
bool StripUrlPassword(std::string& url);
bool StripUrlPassword(char* url);

// Blanks become "%20"; with reserved also each of ;:@&="+#%<> its "%XX". The text grows to at
// most maxLen characters.
void UrlEncodeText(std::string& text, std::size_t maxLen, bool reserved);
