// HTML as plain text for the viewer's "strip tags" mode: a one-pass scanner (not a parser) that
// drops the tags, keeps a few line breaks, decodes character references and collects the links and
// anchors with their byte offsets in the text it makes. The text is UTF-8; offsets, lengths and the
// result are 64-bit. Input and output go through callers' pieces, so any size converts in bounded
// memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The links of a page: target, and where the link's text starts in the output and how long it is.
struct HtmlLinks {
    std::vector<std::string> targets;
    std::vector<std::int64_t> starts;
    std::vector<std::int64_t> lengths;
    void Clear();
};
// The anchors of a page (names given by id= or <a name=), with their output offsets.
struct HtmlAnchors {
    std::vector<std::string> names;
    std::vector<std::int64_t> offsets;
    void Clear();
};

// Fills buffer with up to size bytes of input; 0 at its end.
using HtmlReader = std::function<std::size_t(char* buffer, std::size_t size)>;
// Takes a piece of output; false stops the writing (the conversion goes on, nothing more written).
using HtmlWriter = std::function<bool(const char* data, std::size_t size)>;

// Where the text begins: 0 at <body> (or <frameset>), 1 also at the end of the head, 2 at once.
enum class HtmlStart { Body = 0, AfterHead = 1, Everything = 2 };

// Converts; the bytes written. With HtmlStart::Body and no <body> met: -2 when </head> was met,
// else -1. links and anchors may be nullptr (then nothing of that kind is collected); braces puts
// every link's text between "{" and "}".
std::int64_t HtmlToText(const HtmlReader& in, const HtmlWriter& out, HtmlLinks* links, HtmlAnchors* anchors,
                        bool braces, HtmlStart start);

// The viewer's way: a file converted into a new text file (replaced when it is there), from the
// body; a page without one from the end of its head, or whole; the lists are cleared between
// tries. The bytes written (0 when the output could not be made).
std::int64_t ConvertHtmlFile(const std::string& input, const std::string& output, HtmlLinks* links,
                             HtmlAnchors* anchors, bool braces);
