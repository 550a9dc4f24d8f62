// What the print tests share: a Qt application, a world whose settings file is C:\korvane.ini,
// lists of entries, and reading a printed PDF back with pdftotext and pdfinfo.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/filelist.h"
#include "foundation/settings.h"
#include "platform/vcl/printers.h"
#include "platform/vcl/vcl_app.h"
#include "testworld.h"
#include "toolrun.h"

namespace printtest {

inline void EnsureApplication()
{
    EnsureVclApplication();
}

// A test printer writing to a file, whose printable area starts 5 mm from the left and half an
// inch from the top; the first described printer the print dialog finds.
inline void AddOffsetPrinter()
{
    TPrinterDevice d;
    d.Name = "Offset";
    d.Port = "FILE:";
    d.Dpi = 300;
    d.OffsetX = 50;
    d.OffsetY = 127;
    d.PrintableWidth = 2000;
    d.PrintableHeight = 2800;
    Printer()->AddDevice(d);
}

class PrintWorld : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }
    void SetUp() override
    {
        world.emplace();
        std::strcpy(SettingsFilePath, "C:\\korvane.ini");
    }
    void TearDown() override { world.reset(); }

    std::string Home(const std::string& rel) const { return world->Home() + "/" + rel; }

    static std::unique_ptr<tfilecollection> NewList()
    {
        auto list = std::make_unique<tfilecollection>(16, 16, smUnsorted, false, false, 0, 0);
        list->Duplicates = true;
        list->CollectionUnbounded();
        return list;
    }
    static void Add(tfilecollection& list, const std::string& name, std::uint64_t size = 100, BYTE attr = 0x20)
    {
        auto* item = new tfileitem(name.c_str(), nullptr, static_cast<DWORD>(size), static_cast<DWORD>(size >> 32),
                                   0x5A8B6000, list.Count(), attr, 0, 0);
        if (!list.CollectionAtInsert(list.Count(), item))
            delete item;
    }
    static std::string TextOf(const std::string& pdf)
    {
        return kvtest::ToolOutput("pdftotext -layout '" + pdf + "' -");
    }
    static int PageCount(const std::string& pdf)
    {
        const std::string info = kvtest::ToolOutput("pdfinfo '" + pdf + "' 2>/dev/null");
        const size_t at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
    }

    std::optional<kvtest::World> world;
};

}  // namespace printtest
