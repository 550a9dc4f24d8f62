# Writes the bytes of the built-in string table (IN) as a C++ array into OUT.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" hexlen)
math(EXPR size "${hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT} "// Generated from data/strings.lng by foundation/embed_strings.cmake.\n"
  "#include <cstddef>\n"
  "extern const unsigned char BuiltinStringsData[] = {\n${bytes}0x00};\n"
  "extern const std::size_t BuiltinStringsSize = ${size};\n")
