// The local names of a URL download: the file a URL is saved under, and the backup an existing
// file is kept under until the download has succeeded.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// The name a URL's file gets: the part after the last '/' of the URL without a trailing '/',
// %-decoded, with ".htm" added when the URL ended in '/' or has no path beyond the host. Each of
// * / : < > ? | becomes '_'. Empty when the decoded name is not one name component (a "%2e%2e",
// an encoded '\', a control character): such a URL names no local file.
[[nodiscard]] std::string UrlLocalName(std::string_view url);

// The backup name of a local file: its extension replaced by ".bak" (added when there is none);
// when that exists, ".bak0" to ".bak9" in turn, ".bak9" when all exist.
[[nodiscard]] std::string BackupNameFor(const std::string& local, const std::function<bool(const std::string&)>& exists);

// The text of an HTTP download result ("" for 0).
[[nodiscard]] std::string HttpErrorText(int result, std::string_view what);
