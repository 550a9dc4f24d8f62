// The Packer and Zip packer pages of the options dialog: the external packers, the built-in
// unpackers and ZIP packer, its compression and temporary folder, and ZIP-NT, recognised by a
// fingerprint of its program file and patched (as a copy) where it cannot pack names with blanks.
#pragma once

#include <cstdint>
#include <string>

class TDLGCONFIGALL;

void BuildPackerPage(TDLGCONFIGALL& dialog);
void LoadPackerPage(TDLGCONFIGALL& dialog);
void SavePackerPage(TDLGCONFIGALL& dialog);
void BuildZipPage(TDLGCONFIGALL& dialog);
void LoadZipPage(TDLGCONFIGALL& dialog);
void SaveZipPage(TDLGCONFIGALL& dialog);

// The sum of every byte times its place (from 1) in its block of 1024, in wrapping 32-bit
// arithmetic, and the file's size; false when the file cannot be read.
bool PackerFileFingerprint(const std::string& fileName, std::uint32_t& fingerprint, std::uint32_t& size);

// What a ZIP-NT program file is, by its fingerprint and size.
enum class ZipNtKind { Unknown, Ready, SecondStyle, Unpatched };
ZipNtKind ZipNtKindOf(std::uint32_t fingerprint, std::uint32_t size);
// Copies an unpatched ZIP-NT to "kldmzip#.exe" in its folder and patches the copy; the copy's
// full name, or "" when a step failed (nothing is left behind then).
std::string PatchZipNt(const std::string& packer, std::uint32_t size);
void zip_zipntClick(TDLGCONFIGALL& dialog);
