// Icons inside program files: the icon group resources of NE (16-bit) and PE (32- and 64-bit)
// executables and libraries, each turned into the bytes of an .ico file that holds the group's
// images. Every offset, count and size read from a file is checked against the bytes given; a
// file that breaks any rule gives no icon.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/win16/wintypes.h"

namespace kvicon {

// What a program file is, as far as its icons go.
enum class ImageKind { None, NE, PE };

ImageKind ImageKindOf(std::span<const BYTE> file);

// How many icon groups the file holds (0 for a file that is no NE or PE image).
int CountIconGroups(std::span<const BYTE> file);

// The .ico bytes of one icon group: index >= 0 is the group's position among the file's groups,
// index < 0 the group whose resource number is -index. Empty when there is no such group or
// any of its parts lies outside the file.
std::vector<BYTE> IconGroupAsIco(std::span<const BYTE> file, int index);

// Limits of what one group may yield (a hostile file cannot make us build more).
inline constexpr std::size_t MaxImagesPerGroup = 64;
inline constexpr std::size_t MaxIcoBytes = 8u << 20;

}  // namespace kvicon
