// The server-type dialog offscreen: the raw listing and the reading of the selected line, OK
// without a change writing nothing, and a new type asked for its name and saved.
#include <gtest/gtest.h>

#include <fstream>

#include "foundation/inputdlg.h"
#include "foundation/dialog_driver.h"
#include "platform/vcl/vcl_app.h"
#include "platform/win16/commdlg.h"
#include "remote/ftpsession.h"
#include "remote/servertypedlg.h"
#include "remote/servertypes.h"
#include "testworld.h"

namespace {

// Drives the modal server-type dialog without a user. Each test that shows it first registers a
// callback with WhenShown, then makes the blocking ShowServerTypeDialog call; the callback fills
// the controls, reads them and clicks the closing button, and its findings are checked after the
// call returns. The fixture writes a small raw listing for the dialog to show, and the types
// themselves live in the connection settings file, which the tests write and read directly.
class ServerTypeDialog : public kvtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        EnsureVclApplication();
        listing_ = TheWorld().Root() + "/list.txt";
        // Five lines, one of them blank. The blank one gets no row, so the list has four: the
        // total at index 0, then a, b and c at 1, 2 and 3.
        std::ofstream(listing_) << "total 3\r\n-rw-r--r-- 5 a\r\n-rw-r--r-- 12 b\r\n\r\ndrwxr-xr-x 7 c\r\n";
    }
    void TearDown() override
    {
        // The hook outlives a single test, so it is taken out here; otherwise a callback left
        // waiting could meet a dialog of a later test with references to locals that are gone.
        SetModalShowHook(nullptr);
        WorldTest::TearDown();
    }
    std::string listing_;
};

TEST_F(ServerTypeDialog, OkWithoutAChangeWritesNothing)
{
    WriteServerType(ConnectionSettingsFile(), "Mine", "pppppppppp $SS n*", {});
    std::string caption, name, size, kind;
    int selected = -1, count = 0;
    dialogtest::WhenShown<Thostdefinedlg>([&](Thostdefinedlg& d) {
        caption = d.Caption();
        selected = d.id_RawList->ItemIndex();
        count = d.id_RawList->Count();
        name = d.id_filename->Caption();
        size = d.id_filesize->Caption();
        d.id_RawList->SetItemIndex(3);
        // The selection is moved by code, so the click handler is called directly to make the
        // labels follow the new row.
        d.id_RawListClick(nullptr);
        kind = d.id_directory->Caption();
        d.Button1->Click();
    });
    std::string typeName = "Mine";
    std::vector<std::string> templates = ReadServerType(ConnectionSettingsFile(), "Mine");
    // The file is changed after the templates were read. If OK wrote the type back, the old
    // template would replace this text; finding it still there at the end shows that nothing was
    // written.
    WriteServerType(ConnectionSettingsFile(), "Mine", "changed behind the dialog", {});
    EXPECT_TRUE(ShowServerTypeDialog(0, typeName, listing_, "/", templates, 259, false));
    EXPECT_EQ(caption, "Define server type - Mine");
    EXPECT_EQ(count, 4);
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(name, "File name: b");
    EXPECT_EQ(size, "Size: 12");
    EXPECT_EQ(kind, "File type: <DIR>  755");
    EXPECT_EQ(templates, std::vector<std::string>{"pppppppppp $SS n*"});
    EXPECT_EQ(ReadServerType(ConnectionSettingsFile(), "Mine"), std::vector<std::string>{"changed behind the dialog"});
}

TEST_F(ServerTypeDialog, ANewTypeIsAskedForItsNameAndSaved)
{
    bool closedWithOk = false;
    dialogtest::WhenShown<Thostdefinedlg>([&](Thostdefinedlg& d) {
        EXPECT_EQ(d.Caption(), "Define server type");
        // The leading blank is stored as "-", so " SS n*" comes back as "-SS n*", both in
        // templates and in the file.
        d.id_defstring1->SetText(" SS n*");
        d.id_defstring2plus->SetText("n*");
        // The name prompt opens while Button1's click is still running, so its callback has to be
        // registered before that click. ModalResult is read after the click, when the prompt has
        // been answered.
        dialogtest::WhenShown<TSTDTREEDLG>([](TSTDTREEDLG& in) {
            in.InputLine->SetText("Fresh");
            in.OK->Click();
        });
        d.Button1->Click();
        closedWithOk = d.ModalResult == mrOk;
    });
    std::string typeName = "$$def";
    std::vector<std::string> templates;
    EXPECT_TRUE(ShowServerTypeDialog(0, typeName, listing_, "/", templates, 259, false));
    EXPECT_TRUE(closedWithOk);
    EXPECT_EQ(typeName, "Fresh");
    EXPECT_EQ(templates, (std::vector<std::string>{"-SS n*", "n*"}));
    EXPECT_EQ(ReadServerType(ConnectionSettingsFile(), "Fresh"), (std::vector<std::string>{"-SS n*", "n*"}));
}

TEST_F(ServerTypeDialog, LoadingATypeOrASample)
{
    WriteServerType(ConnectionSettingsFile(), "Kept", "SS n*", {"DD n*"});
    std::vector<std::string> captions;
    std::string first, memo, caption, afterSampleCaption;
    dialogtest::WhenShown<Thostdefinedlg>([&](Thostdefinedlg& d) {
        d.BuildLoadMenu();
        for (int i = 0; i < d.LoadMenu->Items()->Count(); ++i)
            captions.push_back(d.LoadMenu->Items()->Items(i)->Caption);
        d.LoadMenu->Items()->Items(0)->Click();
        first = d.id_defstring1->Text();
        memo = d.id_defstring2plus->Text();
        caption = d.Caption();
        d.LoadMenu->Items()->Items(7)->Click();  // the MVS sample: two definition strings
        afterSampleCaption = d.Caption();
        EXPECT_EQ(d.Definitions(), (std::vector<std::string>{
                                       "-             YYYY MM DD                     SSSSS   d=O  n*",
                                       "nnnnnnnn                   YYYY MM DD"}));
        d.Button2->Click();
    });
    std::string typeName = "$$def";
    std::vector<std::string> templates;
    EXPECT_FALSE(ShowServerTypeDialog(0, typeName, listing_, "/", templates, 259, false));
    EXPECT_EQ(captions, (std::vector<std::string>{"Kept", "-", "Import from file...", "Unix (sample)", "IBM4690 (sample)", "OS9000 (sample)",
                                                  "Tandem Guardian (sample)", "MVS (sample)",
                                                  "Unisys Clearpath (sample)"}));
    EXPECT_EQ(first, "SS n*");
    EXPECT_EQ(memo, "DD n*");
    EXPECT_EQ(caption, "Define server type - Kept");
    // A sample replaces the definitions but not the type being edited, so the caption still names
    // Kept.
    EXPECT_EQ(afterSampleCaption, "Define server type - Kept");
}

TEST_F(ServerTypeDialog, ImportTakesTheChosenFilesTypes)
{
    // The world's home folder is what the program sees as drive C, hence the path the hook returns
    // below.
    std::ofstream(TheWorld().Home() + "/other.ini") << "[New]\nTemplate1=n*\nTemplate2=SS n*\n";
    std::string title;
    kvwin::SetFileDialogHook([&](const kvwin::FileDialogRequest& r) -> std::optional<std::string> {
        title = r.title;
        return std::string("c:\\other.ini");
    });
    EXPECT_TRUE(ImportServerTypes(0));
    // An empty optional plays the cancelled file dialog, and the import then reports false.
    kvwin::SetFileDialogHook([](const kvwin::FileDialogRequest&) -> std::optional<std::string> { return {}; });
    EXPECT_FALSE(ImportServerTypes(0)) << "cancelled";
    kvwin::SetFileDialogHook(nullptr);
    EXPECT_EQ(title, "Browse");
    EXPECT_EQ(ReadServerType(ConnectionSettingsFile(), "New"), (std::vector<std::string>{"n*", "SS n*"}));
}

}  // namespace
