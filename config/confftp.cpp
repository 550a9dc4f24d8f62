/*
 * Builds, loads and saves the connection options, which live in the FTP settings file. The
 * controls report edits through a common helper that marks the page as changed and, outside
 * loading, enables Apply; saving does nothing without that mark. The two lists also copy their
 * selection into dialog fields, and it is these fields, not the lists, that are saved. The port
 * range takes another way: it is shown from and stored in the running program's range, and the
 * file then gets what that range holds.
 */
#include "config/confftp.h"

#include <algorithm>

#include "config/confall.h"
#include "config/confctl.h"
#include "foundation/langunit.h"
#include "foundation/startup.h"
#include "config/usercmd.h"
#include "remote/ftpsession.h"
#include "remote/tovinftp.h"

namespace {

constexpr const char* kGeneral = "General";

const char* FtpFile()
{
    return FtpSettingsFilePath;
}

void Changed(TDLGCONFIGALL& d)
{
    // The Apply button stays as it is while the dialog loads; the page's own flag is set in both
    // cases.
    if (!d.loading)
        EnableApply(d);
    d.ftpChanged = true;
}

// A count typed in an edit: not a number counts as the default, a negative one as 0.
int CountOf(const TEdit* edit, int fallback)
{
    std::int64_t v = 0;
    if (!ParseWholeNumber(edit->Text(), v))
        return fallback;
    // Limited before the cast, since the parser accepts up to 18 digits and an int could not hold
    // them. "-3" becomes 0, and "abc" has already given the fallback.
    return static_cast<int>(std::clamp<std::int64_t>(v, 0, 1000000));
}

void EnablePortRange(TDLGCONFIGALL& d, bool on)
{
    d.FtpPortFrom->SetEnabled(on);
    d.FtpPortToLabel->SetEnabled(on);
    d.FtpPortTo->SetEnabled(on);
}

}  // namespace

bool ParsePort(const std::string& text, WORD& port)
{
    std::int64_t v = 0;
    // The range is tested on the 64-bit value, because 65536 cast to a WORD would turn into 0. On
    // failure `port` keeps its old value.
    if (!ParseWholeNumber(text, v) || v < 0 || v > 65535)
        return false;
    port = static_cast<WORD>(v);
    return true;
}

// The two lists stay empty here; LoadFtpPage fills them from the language texts.
void BuildFtpPage(TDLGCONFIGALL& d)
{
    TPage* page = d.Notebook->Page(PageFtp);
    d.GroupBox7 = PlaceGroup(&d, page, "GroupBox7", " FTP ", 4, 0, 420, 300);
    TGroupBox* g = d.GroupBox7;
    PlaceLabel(&d, g, "Label6", "&Number of times to retry if FTP server busy", 8, 19, 300);
    d.FTP_Retry = PlaceEdit(&d, g, "FTP_Retry", 330, 16, 50, 3);
    PlaceLabel(&d, g, "Label8", "&Delay between retries (seconds)", 8, 45, 300);
    d.FTP_retry_delay = PlaceEdit(&d, g, "FTP_retry_delay", 330, 42, 50, 3);
    for (TEdit* edit : {d.FTP_Retry, d.FTP_retry_delay})
        edit->OnChange = [&d](TObject*) { Changed(d); };
    PlaceLabel(&d, g, "Label7", "Default &transfer mode:", 8, 73, 170);
    d.FtpTransferModeBox = PlaceList(&d, g, "FtpTransferModeBox", 180, 70, 220);
    d.FtpTransferModeBox->OnChange = [&d](TObject*) {
        Changed(d);
        // SaveFtpPage reads these fields, so they must follow the lists.
        d.ftpModeIndex = d.FtpTransferModeBox->ItemIndex();
        d.ftpOpenInIndex = d.FtpOpenInBox->ItemIndex();
        // Entry 0 is the mode saved as "X"; picking it goes on to ChooseAsciiExtensions at once.
        if (d.ftpModeIndex == 0)
            ChooseAsciiExtensions(d.Handle());
    };
    PlaceLabel(&d, g, "Label13", "&Open new connections:", 8, 99, 170);
    d.FtpOpenInBox = PlaceList(&d, g, "FtpOpenInBox", 180, 96, 220);
    d.FtpOpenInBox->OnChange = [&d](TObject*) {
        Changed(d);
        d.ftpOpenInIndex = d.FtpOpenInBox->ItemIndex();
    };
    d.FtpCreateLogFile = PlaceCheck(&d, g, "FtpCreateLogFile", "&Create a log file:", 8, 126, 140);
    d.FtpLogFileName = PlaceEdit(&d, g, "FtpLogFileName", 150, 124, 220);
    d.FtpLogFileName->OnChange = [&d](TObject*) {
        // Loading puts a suggested name into this edit, which must not count as a change by the
        // user.
        if (!d.loading)
            Changed(d);
    };
    d.FtpLogFileButton = PlaceButton(&d, g, "FtpLogFileButton", ">>", 374, 124, 30, 21);
    d.FtpLogFileButton->OnClick = [&d](TObject*) {
        BrowseIntoEdit(d.FtpLogFileName, "*.*", false);
        Changed(d);
    };
    d.FtpPassiveMode = PlaceCheck(&d, g, "FtpPassiveMode", "&Use passive mode by default", 8, 152, 380);
    // One handler serves five check boxes. It sets the log name controls from the state of the log
    // box itself, so a click on one of the other four leaves them as they were.
    auto logClick = [&d](TObject*) {
        const bool on = d.FtpCreateLogFile->Checked();
        d.FtpLogFileName->SetEnabled(on);
        d.FtpLogFileButton->SetEnabled(on);
        Changed(d);
    };
    d.FtpBackGnd = PlaceCheck(&d, g, "FtpBackGnd", "&All uploads/downloads in background", 8, 174, 380);
    d.FtpPORTlimitrange =
        PlaceCheck(&d, g, "FtpPORTlimitrange", "PORT mode: only use ports from limited range:", 8, 196, 300);
    // Needs its own handler because it switches the port fields rather than the log name.
    d.FtpPORTlimitrange->OnClick = [&d](TObject*) {
        EnablePortRange(d, d.FtpPORTlimitrange->Checked());
        d.ftpChanged = true;
        EnableApply(d);
    };
    d.FtpPortFrom = PlaceEdit(&d, g, "FtpPortFrom", 26, 218, 70, 5);
    d.FtpPortToLabel = PlaceLabel(&d, g, "FtpPortToLabel", "-", 102, 221, 10);
    d.FtpPortTo = PlaceEdit(&d, g, "FtpPortTo", 116, 218, 70, 5);
    for (TEdit* edit : {d.FtpPortFrom, d.FtpPortTo})
        edit->OnChange = [&d](TObject*) { Changed(d); };
    d.FtpModeZ = PlaceCheck(&d, g, "FtpModeZ", "Compress during transfer (MODE &Z)", 8, 246, 250);
    d.FtpModeZnotonLAN = PlaceCheck(&d, g, "FtpModeZnotonLAN", "Not on &LAN", 260, 246, 140);
    for (TCheckBox* box : {d.FtpCreateLogFile, d.FtpPassiveMode, d.FtpBackGnd, d.FtpModeZ, d.FtpModeZnotonLAN})
        box->OnClick = logClick;
}

void LoadFtpPage(TDLGCONFIGALL& d)
{
    // Done on each call, also when the page is already loaded, so the lists show the indexes held
    // in the dialog. On the first call the lists are filled and selected again below.
    d.FtpTransferModeBox->SetItemIndex(d.ftpModeIndex);
    d.FtpOpenInBox->SetItemIndex(d.ftpOpenInIndex);
    if (d.pageLoaded[PageFtp])
        return;
    d.pageLoaded[PageFtp] = true;
    d.FTP_Retry->SetText(std::to_string(ReadKeyNumber(kGeneral, "ConnectRetries", 10, FtpFile())));
    d.FTP_retry_delay->SetText(std::to_string(ReadKeyNumber(kGeneral, "WaitDelay", 5, FtpFile())));
    d.FtpTransferModeBox->ClearItems();
    // One language text holds all entries, separated by line feeds. Their order must fit the
    // indexes used here and in SaveFtpPage: 0 for X, 1 for I, 2 for A.
    for (const std::string& piece : SplitAtLf(LangStr(1232)))
        d.FtpTransferModeBox->AddItem(piece);
    std::string mode = ReadKeyText(kGeneral, "transfermode", "I", 259, FtpFile());
    // Only the first letter counts, in either case: "image" selects entry 1. An empty or unknown
    // value selects nothing, index -1.
    const char first = mode.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(mode[0])));
    d.FtpTransferModeBox->SetItemIndex(first == 'X' ? 0 : first == 'I' ? 1 : first == 'A' ? 2 : -1);
    d.ftpModeIndex = d.FtpTransferModeBox->ItemIndex();
    d.FtpOpenInBox->ClearItems();
    for (const std::string& piece : SplitAtLf(LangStr(1518)))
        d.FtpOpenInBox->AddItem(piece);
    // A negative number in the file is taken as 0, the first entry.
    d.ftpOpenInIndex = std::max(0, static_cast<int>(ReadKeyNumber(kGeneral, "FtpOpenIn", 0, FtpFile())));
    d.FtpOpenInBox->SetItemIndex(d.ftpOpenInIndex);
    // An empty or missing name means that no log is kept.
    const std::string log = ReadKeyText(kGeneral, "LogFile", "", 259, FtpFile());
    if (!log.empty()) {
        d.FtpCreateLogFile->SetChecked(true);
        d.FtpLogFileName->SetText(log);
    } else {
        d.FtpLogFileName->SetEnabled(false);
        d.FtpLogFileButton->SetEnabled(false);
        // Only a suggestion: while the box is not ticked, SaveFtpPage writes an empty name.
        d.FtpLogFileName->SetText("%TEMP%\\kvftp.log");
    }
    d.FtpBackGnd->Hide();
    d.FtpPassiveMode->SetChecked(ReadKeyNumber("default", "pasvmode", 0, FtpFile()) != 0);
    // A first port of 0 stands for no limit. The values come from the running program, not from
    // the file.
    if (FtpPortRangeFrom() != 0) {
        d.FtpPORTlimitrange->SetChecked(true);
        d.FtpPortFrom->SetText(std::to_string(FtpPortRangeFrom()));
        d.FtpPortTo->SetText(std::to_string(FtpPortRangeTo()));
    } else {
        d.FtpPORTlimitrange->SetChecked(false);
        // A suggested range, shown greyed until the box is ticked.
        d.FtpPortFrom->SetText("10000");
        d.FtpPortTo->SetText("11000");
        EnablePortRange(d, false);
    }
    d.FtpModeZ->Hide();
    d.FtpModeZnotonLAN->Hide();
}

void SaveFtpPage(TDLGCONFIGALL& d)
{
    if (!d.ftpChanged)
        return;
    const int retries = CountOf(d.FTP_Retry, 10);
    // The number actually stored goes back into the edit, so a text that was not a number is
    // replaced by the default the user now has.
    d.FTP_Retry->SetText(std::to_string(retries));
    WriteKeyNumber(kGeneral, "ConnectRetries", retries, FtpFile());
    const int delay = CountOf(d.FTP_retry_delay, 5);
    d.FTP_retry_delay->SetText(std::to_string(delay));
    WriteKeyNumber(kGeneral, "WaitDelay", delay, FtpFile());
    // Index 1 and a list without a selection are both saved as "I", the same default that loading
    // uses.
    WriteKeyText(kGeneral, "transfermode", d.ftpModeIndex == 0 ? "X" : d.ftpModeIndex == 2 ? "A" : "I", FtpFile());
    // Cut to the 259 characters that LoadFtpPage reads back.
    WriteKeyText(kGeneral, "LogFile", d.FtpCreateLogFile->Checked() ? d.FtpLogFileName->Text().substr(0, 259) : "",
                 FtpFile());
    FreeFtpLogNames();
    WriteKeySwitch("default", "pasvmode", d.FtpPassiveMode->Checked(), FtpFile());
    WORD from = 0, to = 0;
    // Both ports must parse. With "10000" and "70000" the second fails, so the range is set to 0,
    // 0 and the keys are removed below.
    if (d.FtpPORTlimitrange->Checked() && ParsePort(d.FtpPortFrom->Text(), from) && ParsePort(d.FtpPortTo->Text(), to))
        SetFtpPortRange(from, to);
    else
        SetFtpPortRange(0, 0);
    if (FtpPortRangeFrom() != 0) {
        WriteKeyNumber(kGeneral, "PortFrom", FtpPortRangeFrom(), FtpFile());
        WriteKeyNumber(kGeneral, "PortTo", FtpPortRangeTo(), FtpFile());
    } else {
        DeleteKey(kGeneral, "PortFrom", FtpFile());
        DeleteKey(kGeneral, "PortTo", FtpFile());
    }
    // Entry 0 is the default and needs no key. A negative index, nothing selected, leaves the
    // stored key alone.
    if (d.ftpOpenInIndex == 0)
        DeleteKey(kGeneral, "FtpOpenIn", FtpFile());
    else if (d.ftpOpenInIndex > 0)
        WriteKeyNumber(kGeneral, "FtpOpenIn", d.ftpOpenInIndex, FtpFile());
}
