// The print preview of a list (a panel's files, a directory tree or the synchronize list): the
// printer, the list font, the zoom and the sheet shown, margins dragged in the preview, and the
// print run of all sheets, a range or the sheet shown, optionally as a manual duplex.
#pragma once

#include <memory>
#include <string>

#include "foundation/filelist.h"
#include "foundation/smallctl.h"
#include "foundation/tovinform.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "viewer/printlayout.h"

class TTranslate;
class TPrintForm;

// The one print entry: owner 0 means the main window; kind 0 brief, 1 full, 2 tree, 4 the
// synchronize list (tCompareFileItem entries). The caller keeps the list. True when the dialog
// ended with OK; without printers a warning is shown and the result is false.
bool ShowPrintDirDialog(HWND owner, const tfilecollection& list, const std::string& headerPath, int kind);

class TPrintDlg : public tTovinForm {
public:
    explicit TPrintDlg(TComponent* owner);
    ~TPrintDlg() override;
    const char* WindowClassName() const override { return "TPrintDlg"; }

    TComboBox* FontBox;
    TComboBox* FontSizeBox;
    TSpeedButton* FontBoldButton;
    TSpeedButton* FontItalicButton;
    TComboBox* SizeBox;
    TComboBox* PageBox;
    TScrollBar* ScrollBar1;
    TComboBox* PrinterBox;
    TButton* Button1;  // "&Setup..."
    TButton* Button4;  // "&Margins..."
    TButton* Button2;  // "&Print..."
    TCheckBox* DuplexBox;
    TPanel* ScrollBox;
    TOwnerdrawPanel* page;
    TPanel* SplitPanel;
    TPanel* Tip;
    TTranslate* Translate1;

    TPrintLayout Layout;
    int PrinterIndex = -1;
    int DragKind = 0;
    bool InchUnits = false;
    int ScrollY = 0;  // the preview's vertical scroll position in pixels

    void FormShow(TObject* sender);
    void FormCloseQuery(TObject* sender, bool& canClose);
    void FormKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void PrinterBoxChange(TObject* sender);
    void FontBoxChange(TObject* sender);
    void FontSizeBoxChange(TObject* sender);
    void SizeBoxChange(TObject* sender);
    void ScrollBoxResize(TObject* sender);
    void PageBoxChange(TObject* sender);
    void ScrollBar1Scroll(TObject* sender, WPARAM code, int& pos);
    void Button1Click(TObject* sender);
    void Button2Click(TObject* sender);
    void Button4Click(TObject* sender);
    void pagePaint(TObject* sender, TRect& rect, TRect& clip);
    void pageClick(TObject* sender);
    void pageMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void pageMouseMove(TObject* sender, TShiftState shift, int x, int y);
    void pageMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);

    void FillFontSizes();
    void RemoveDuplicateFonts();
    void UpdatePreviewSize();
    // The margin guide under a point of the preview: 1 left, 2 right, 3 first line, 4 bottom,
    // 5 header; 0 none.
    int HitTestGuide(int x, int y);
    void PrintSheet(int sheet, bool newPage);
    // The sheet shown (from 1).
    int ShownSheet() const;

private:
    void ReadPrintSettings();
    void FillPrinterBox();
    void RefillFonts(const std::string& face);
    void RecomputeFont();
    void RecomputeAll();
    void FillPageBox();
    std::string FontSpec() const;
    int DragValue(int x, int y) const;
    void EndDrag(int x, int y);
    void ShowSheet(int sheet, bool atEnd);
    bool PrintPass(int from, int to, int step, TPrintForm& progress);
    TPoint PageToPixel(int px, int py) const;
    TPoint PixelToPage(int x, int y) const;
    bool printing_ = false;
};
