// COMMDLG's font dialog over Qt's font dialog.
//
// The logical font crosses as Windows keeps it: heights in screen pixels (negative = character
// height), weights 100 to 900 (Qt uses the same scale), the face name cut to 31 bytes.
#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>

#include <algorithm>
#include <cstring>

#include "platform/win16/commdlg.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/user.h"

namespace {

kvwin::FontDialogHook& Hook()
{
    static kvwin::FontDialogHook hook;
    return hook;
}

QFont QtFontOf(const LOGFONT& lf)
{
    QFont f(QString::fromUtf8(lf.lfFaceName, static_cast<int>(strnlen(lf.lfFaceName, LF_FACESIZE))));
    if (lf.lfHeight != 0)
        f.setPointSize(kvwin::PointsOfHeight(lf.lfHeight));
    f.setWeight(static_cast<QFont::Weight>(std::clamp(lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight, 100, 900)));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    return f;
}

// Qt's dialog picks the face's first style when the font names none (an oblique one for some
// faces): the style of the same weight and slant is named here.
QFont WithStyleName(QFont f)
{
    for (const QString& style : QFontDatabase::styles(f.family())) {
        const QFont candidate = QFontDatabase::font(f.family(), style, 12);
        if (candidate.italic() == f.italic() && candidate.weight() == f.weight()) {
            f.setStyleName(style);
            break;
        }
    }
    return f;
}

LOGFONT LogFontOf(const QFont& f, int points, BYTE charSet)
{
    LOGFONT lf;
    lf.lfHeight = -MulDiv(points, kvgdi::ScreenPixelsPerInch, 72);
    lf.lfWeight = f.weight();
    lf.lfItalic = f.italic() ? 1 : 0;
    lf.lfUnderline = f.underline() ? 1 : 0;
    lf.lfStrikeOut = f.strikeOut() ? 1 : 0;
    lf.lfCharSet = charSet;
    lf.lfPitchAndFamily = QFontInfo(f).fixedPitch() ? FIXED_PITCH : VARIABLE_PITCH;
    const QByteArray face = f.family().toUtf8().left(LF_FACESIZE - 1);
    std::memcpy(lf.lfFaceName, face.constData(), static_cast<size_t>(face.size()));
    return lf;
}

std::optional<LOGFONT> ShowQtDialog(const kvwin::FontDialogRequest& r)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return std::nullopt;
    const kvwin::ModalActivationKeeper keeper(r.owner);
    QFontDialog dialog(WithStyleName(QtFontOf(r.initial)), kvwin::WidgetOf(r.owner));
    QFontDialog::FontDialogOptions options = QFontDialog::DontUseNativeDialog;
    if (r.flags & CF_FIXEDPITCHONLY)
        options |= QFontDialog::MonospacedFonts;
    if (r.flags & (CF_SCALABLEONLY | CF_TTONLY))
        options |= QFontDialog::ScalableFonts;
    dialog.setOptions(options);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QFont chosen = dialog.selectedFont();
    int points = chosen.pointSize() > 0 ? chosen.pointSize() : kvwin::PointsOfHeight(chosen.pixelSize());
    // Windows refuses a size outside the limits; the nearest allowed size is taken here.
    if (r.sizeMin > 0)
        points = std::max(points, r.sizeMin);
    if (r.sizeMax > 0)
        points = std::min(points, r.sizeMax);
    // Qt knows no character sets: the one asked for stays unless the face changed.
    const bool sameFace = chosen.family() == QtFontOf(r.initial).family();
    return LogFontOf(chosen, points, sameFace ? r.initial.lfCharSet : ANSI_CHARSET);
}

}  // namespace

namespace kvwin {

void SetFontDialogHook(FontDialogHook hook)
{
    Hook() = std::move(hook);
}

int PointsOfHeight(int height)
{
    return std::max(1, MulDiv(height < 0 ? -height : height, 72, kvgdi::ScreenPixelsPerInch));
}

}  // namespace kvwin

BOOL ChooseFont(CHOOSEFONT* record)
{
    if (record == nullptr || record->lpLogFont == nullptr)
        return FALSE;
    kvwin::FontDialogRequest r;
    r.owner = record->hwndOwner;
    if (record->Flags & CF_INITTOLOGFONTSTRUCT)
        r.initial = *record->lpLogFont;
    r.flags = record->Flags;
    if (record->Flags & CF_LIMITSIZE) {
        r.sizeMin = record->nSizeMin;
        r.sizeMax = record->nSizeMax;
    }
    const std::optional<LOGFONT> chosen = Hook() ? Hook()(r) : ShowQtDialog(r);
    if (!chosen)
        return FALSE;
    *record->lpLogFont = *chosen;
    record->iPointSize = kvwin::PointsOfHeight(chosen->lfHeight) * 10;
    WORD type = (record->Flags & CF_PRINTERFONTS) && !(record->Flags & CF_SCREENFONTS) ? PRINTER_FONTTYPE
                                                                                       : SCREEN_FONTTYPE;
    type |= chosen->lfWeight >= FW_BOLD ? BOLD_FONTTYPE : 0;
    type |= chosen->lfItalic ? ITALIC_FONTTYPE : 0;
    if (chosen->lfWeight < FW_BOLD && !chosen->lfItalic)
        type |= REGULAR_FONTTYPE;
    record->nFontType = type;
    return TRUE;
}
