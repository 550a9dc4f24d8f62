// The class library's further controls: panel, timer, image, speed button, radio group,
// notebooks and header.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QPixmap>

#include "platform/vcl/controls.h"

class QTimer;
class QTabBar;
class TRadioButton;

enum class TPanelBevel { bvNone, bvLowered, bvRaised };

// A panel draws its bevels, its colour and its caption itself.
class TCustomPanel : public TCustomControl {
public:
    explicit TCustomPanel(TComponent* owner);
    const char* WindowClassName() const override { return "TPanel"; }
    TPanelBevel BevelOuter = TPanelBevel::bvRaised;
    TPanelBevel BevelInner = TPanelBevel::bvNone;
    int BevelWidth = 1;
    int BorderWidth = 0;
    TAlignment Alignment = TAlignment::taCenter;

protected:
    void Paint() override;
};

class TPanel : public TCustomPanel {
public:
    explicit TPanel(TComponent* owner) : TCustomPanel(owner) {}
};

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    UINT Interval() const { return interval_; }
    void SetInterval(UINT ms);
    TNotifyEvent OnTimer;

private:
    void Restart();
    std::unique_ptr<QTimer> timer_;
    bool enabled_ = true;
    UINT interval_ = 1000;
};

class TImage : public TControl {
public:
    explicit TImage(TComponent* owner);
    void SetPicture(const QPixmap& pixmap);
    const QPixmap& Picture() const { return picture_; }
    bool SelfPainted() const override { return true; }

protected:
    void Paint() override;

private:
    QPixmap picture_;
};

enum class TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };
enum class TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// A speed button: no focus, drawn by itself; buttons of one GroupIndex act as a group of which
// one is down (AllowAllUp: none may be).
class TSpeedButton : public TControl {
public:
    explicit TSpeedButton(TComponent* owner);
    bool SelfPainted() const override { return true; }
    TButtonState State() const { return state_; }
    bool Down() const { return down_; }
    void SetDown(bool v);
    int GroupIndex = 0;
    bool AllowAllUp = false;
    bool Flat = false;
    int Margin = -1;
    int Spacing = 4;
    TButtonLayout Layout = TButtonLayout::blGlyphLeft;
    void SetGlyph(const QPixmap& glyph) { glyph_ = glyph; Invalidate(); }
    const QPixmap& Glyph() const { return glyph_; }
    int NumGlyphs = 1;
    void SetEnabled(bool enabled) override;
    void Click() override;

protected:
    // The standard look: the raised or pressed frame, the glyph and the caption.
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;

private:
    void UpdateExclusive();
    TButtonState state_ = TButtonState::bsUp;
    bool down_ = false;
    bool dragging_ = false;
    QPixmap glyph_;
};

class TRadioGroup : public TWinControl {
public:
    explicit TRadioGroup(TComponent* owner);
    int ItemCount() const { return static_cast<int>(buttons_.size()); }
    std::string Item(int i) const;
    void SetItem(int i, const std::string& text);
    void AddItem(const std::string& text);
    int ItemIndex() const;
    // Checks that item; OnClick comes when the checked item changes, as when the user chooses it.
    void SetItemIndex(int i);
    int Columns = 1;

protected:
    void CaptionChanged() override;

private:
    void Arrange();
    std::vector<TRadioButton*> buttons_;
};

// A page of a notebook: a plain container.
class TPage : public TWinControl {
public:
    explicit TPage(TComponent* owner);
};

// A notebook shows one of its pages; a tabbed notebook also shows their names as tabs.
class TNotebook : public TWinControl {
public:
    explicit TNotebook(TComponent* owner);
    TPage* AddPage(const std::string& name);
    int PageCount() const { return static_cast<int>(pages_.size()); }
    TPage* Page(int i) const { return pages_.at(static_cast<size_t>(i)); }
    std::string PageName(int i) const { return Page(i)->Caption(); }
    virtual void SetPageName(int i, const std::string& name);
    int PageIndex() const { return pageIndex_; }
    virtual void SetPageIndex(int i);
    TNotifyEvent OnPageChanged;
    void SetBounds(int left, int top, int width, int height) override;

protected:
    virtual TRect PageArea() const;
    std::vector<TPage*> pages_;
    int pageIndex_ = -1;
};

class TTabbedNotebook : public TNotebook {
public:
    explicit TTabbedNotebook(TComponent* owner);
    void SetPageName(int i, const std::string& name) override;
    void SetPageIndex(int i) override;
    TFont TabFont;
    void ApplyTabFont();
    TPage* AddTabPage(const std::string& name);

protected:
    TRect PageArea() const override;

private:
    QTabBar* tabs_;
};

// A header with sections whose widths the user drags.
class THeader : public TCustomControl {
public:
    explicit THeader(TComponent* owner);
    const char* WindowClassName() const override { return "THeader"; }
    int SectionCount() const { return static_cast<int>(sections_.size()); }
    std::string Section(int i) const { return sections_.at(static_cast<size_t>(i)).text; }
    void SetSection(int i, const std::string& text);
    void AddSection(const std::string& text, int width);
    void ClearSections() { sections_.clear(); Invalidate(); }
    int SectionWidth(int i) const { return sections_.at(static_cast<size_t>(i)).width; }
    void SetSectionWidth(int i, int width);
    // The section whose right edge lies within 3 pixels of x, -1 for none.
    int SectionEdgeAt(int x) const;
    bool AllowResize = true;
    // A section's edge is being dragged (the mouse is captured).
    bool Sizing() const { return sizing_ >= 0; }
    std::function<void(TObject* sender, int section, int width)> OnSizing;
    std::function<void(TObject* sender, int section, int width)> OnSized;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    // A drag of an edge goes on and ends; the default fires OnSizing and OnSized.
    virtual void Sizing(int section, int width);
    virtual void Sized(int section, int width);
    // Ends the drag of an edge without its end event.
    void CancelSizing();

private:
    struct SectionRec {
        std::string text;
        int width;
    };
    std::vector<SectionRec> sections_;
    int sizing_ = -1;
    int sizeStartX_ = 0;
    int sizeStartWidth_ = 0;
};
