#include "platform/host/platformini.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <strings.h>
#include <unistd.h>

#include "platform/host/hostpath.h"

// FIXME: platform.ini is read by its own small reader until the profile functions of KERNEL can be
// called with a host path; the format is the same plain INI text.

namespace kvhost {

namespace {

std::string Trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    const size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool SameKey(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

std::vector<std::string> ReadLines()
{
    std::vector<std::string> lines;
    std::ifstream in(PlatformIniPath());
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The section name of a "[name]" line, or nothing.
bool SectionOf(const std::string& line, std::string& name)
{
    const std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']')
        return false;
    name = Trim(t.substr(1, t.size() - 2));
    return true;
}

}  // namespace

std::string PlatformIniPath() { return WindowsDirectoryHost() + "/platform.ini"; }

std::vector<std::pair<std::string, std::string>> ReadPlatformSection(const std::string& section)
{
    std::vector<std::pair<std::string, std::string>> out;
    bool inside = false;
    for (const std::string& line : ReadLines()) {
        std::string name;
        if (SectionOf(line, name)) {
            inside = SameKey(name, section);
            continue;
        }
        const size_t eq = line.find('=');
        if (!inside || eq == std::string::npos || Trim(line).rfind(';', 0) == 0)
            continue;
        out.emplace_back(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
    }
    return out;
}

std::string ReadPlatformValue(const std::string& section, const std::string& key,
                              const std::string& defaultValue)
{
    for (const auto& [k, v] : ReadPlatformSection(section))
        if (SameKey(k, key))
            return v;
    return defaultValue;
}

bool WritePlatformValue(const std::string& section, const std::string& key,
                        const std::string& value)
{
    std::vector<std::string> lines = ReadLines();
    const std::string entry = key + "=" + value;
    bool inside = false, done = false;
    size_t sectionEnd = std::string::npos;
    for (size_t i = 0; i < lines.size() && !done; ++i) {
        std::string name;
        if (SectionOf(lines[i], name)) {
            if (inside)
                break;
            inside = SameKey(name, section);
            if (inside)
                sectionEnd = i + 1;
            continue;
        }
        if (!inside)
            continue;
        if (!Trim(lines[i]).empty())
            sectionEnd = i + 1;
        const size_t eq = lines[i].find('=');
        if (eq != std::string::npos && SameKey(Trim(lines[i].substr(0, eq)), key)) {
            lines[i] = entry;
            done = true;
        }
    }
    if (!done) {
        if (sectionEnd == std::string::npos) {
            if (!lines.empty() && !Trim(lines.back()).empty())
                lines.emplace_back();
            lines.push_back("[" + section + "]");
            lines.push_back(entry);
        } else {
            lines.insert(lines.begin() + static_cast<long>(sectionEnd), entry);
        }
    }
    std::ostringstream text;
    for (const std::string& l : lines)
        text << l << "\r\n";
    const std::string path = PlatformIniPath();
    const std::string temp = path + ".new";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::string s = text.str();
    const bool ok = ::write(fd, s.data(), s.size()) == static_cast<ssize_t>(s.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace kvhost
