// Code points written as UTF-8: each length's first and last code point, checked against Qt's encoder.
#include "platform/host/utf8text.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

TEST(Utf8Text, EachLengthsBordersAsQtWritesThem)
{
    const char32_t points[] = {0x0, 0x41, 0x7F, 0x80, 0xE9, 0x7FF, 0x800, 0x20AC, 0xFFFD, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF};
    for (char32_t c : points) {
        std::string ours;
        kvhost::AppendUtf8(ours, c);
        const QByteArray qt = QString::fromUcs4(&c, 1).toUtf8();
        EXPECT_EQ(ours, std::string(qt.constData(), static_cast<size_t>(qt.size()))) << std::hex << static_cast<unsigned>(c);
    }
    EXPECT_EQ(kvhost::Utf8OfCodePoints(U"a\u00e9\u20ac\U0001F600"), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(kvhost::Utf8OfCodePoints(U""), "");
}

}  // namespace
