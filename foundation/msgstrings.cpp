/*
 * Copies a fixed set of numbered language texts into an array that runs parallel to the number
 * table, so slot i of one belongs to slot i of the other. MessageString searches the table and
 * hands out a pointer into the stored string.
 */
#include "foundation/msgstrings.h"

#include <array>
#include <cstdlib>
#include <string>

#include "foundation/langunit.h"
#include "foundation/runtime.h"
#include "platform/host/globalreset.h"

namespace {

constexpr std::array<int, 20> kNumbers = {656,  658,  662,  663,  664,  665,  666,
                                          667,  668,  669,  1251, 1450, 1451, 1452,
                                          1454, 1455, 1519, 1520, 1521, 1522};

std::array<std::string, kNumbers.size()> g_texts;

}  // namespace

void LoadMessageStrings()
{
    for (size_t i = 0; i < kNumbers.size(); ++i)
        g_texts[i] = LangStr(static_cast<WORD>(kNumbers[i]));
}

void FreeMessageStrings()
{
    // Swapping with a temporary gives the heap memory back, where clear() may keep it.
    for (std::string& t : g_texts)
        std::string().swap(t);
}

void ReloadMessageStrings()
{
    FreeMessageStrings();
    LoadMessageStrings();
}

void InitMessageStrings()
{
    LoadMessageStrings();
    AddExitProc(&FreeMessageStrings);
}

// The pointer must not be kept across a load or a free, since both change the strings it points
// into.
const char* MessageString(int number)
{
    for (size_t i = 0; i < kNumbers.size(); ++i)
        if (kNumbers[i] == number)
            return g_texts[i].c_str();
    return "";
}

namespace {
const kvhost::GlobalReset kMessageStringsResetRegistered(
    kvhost::ResetStage::Foundation, &FreeMessageStrings);
}  // namespace
