// The drive button bar above a file panel: one flat-capable speed button per drive letter that
// exists and is allowed, one per connection slot in use, and on request a root button, an up
// button and an information panel. It lays its buttons out in rows for a given width and reports
// clicks with the drive's character.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "foundation/myspeed.h"
#include "platform/vcl/extctrls.h"

// A click on a drive button: the caption's first character ("c", "0", "\" root, "." up).
using TDriveClickEvent = std::function<void(TObject* sender, char drive)>;
// A right click on a drive button, with the cursor's screen position.
using TDriveRightClickEvent = std::function<void(TObject* sender, char drive, int x, int y)>;

// The bar's slots: 26 drive letters, then the connection slots 0 to 9.
inline constexpr char DriveLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
inline constexpr int DriveSlotCount = 36;
inline constexpr int FirstConnectionSlot = 26;

// A drive button's Tag: the drive kind, or 101 for a connection slot in use.
inline constexpr LONG DriveKindRemovable = 2, DriveKindFixed = 3, DriveKindRemote = 4,
                      DriveKindConnection = 101;

// Registers the drive pictures as the program's bitmap resources ("disk525", "disk35",
// "diskremove", "diskhdd", "diskcdrom", "disknet", "diskftp"); done by the first bar.
void RegisterDriveBitmaps();

class TDrivePanel : public TCustomPanel {
public:
    explicit TDrivePanel(TComponent* owner);
    ~TDrivePanel() override;

    TDriveClickEvent OnDriveClick;
    TDriveRightClickEvent OnDriveRightClick;
    TMySpeedButton* DriveButtons[DriveSlotCount] = {};
    TMySpeedButton* RootButton = nullptr;
    TMySpeedButton* UpButton = nullptr;
    TPanel* InfoPanel = nullptr;
    // The root/up option the buttons were last built with.
    bool ShowRootUp = false;

    // (Re)creates the buttons when the drives, the connections or the root/up option changed, or
    // always with force; each button keeps its down state.
    void BuildButtons(bool showRootUp, bool force);
    // Makes the bar visible, then builds the buttons when needed.
    void ShowDrives(bool showRootUp);
    // Lays the buttons out in rows for the width; sets the bar's size and returns its height.
    int ArrangeButtons(int width);

    // The character of the first drive button that is down ("C", "0"), #0 when none.
    char GetActiveDrive() const;
    void SetActiveDrive(char letter);
    char ActiveDrive() const { return GetActiveDrive(); }
    std::string GetInfoText() const;
    void SetInfoText(const std::string& text);
    std::string InfoText() const { return GetInfoText(); }
    bool FlatButtons() const { return flatButtons_; }
    void SetFlatButtons(bool flat);

    // The letter of the drive button (A to Z) at a point of the bar, hot-tracked; #0 elsewhere.
    char DriveAtPoint(int x, int y);
    // Lets the hints of the drive buttons be built anew on the next mouse move.
    void HideDriveHints();

    void DriveButtonClick(TObject* sender);
    void DriveButtonMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void DriveButtonMouseMove(TObject* sender, TShiftState shift, int x, int y);

protected:
    void Paint() override;

private:
    bool BuildNeeded(bool showRootUp, bool force) const;
    void MakeDriveButton(int slot, LONG kind, int height, int left, bool down);
    TMySpeedButton* MakeRootUpButton(const char* caption, int left, int height);
    int MakeRootUpAndInfo(int height, const std::string& infoText);
    // Takes a replaced button out of the bar at once and frees it once the event loop that is
    // running now gets back control: a rebuild may come from inside that button's own click.
    void RetireButton(TMySpeedButton*& button);
    void FreeRetiredButtons();
    bool flatButtons_ = false;
    std::vector<TMySpeedButton*> retired_;
    QPointer<QObject> reaper_;   // deleted later; its end frees the retired buttons
};
