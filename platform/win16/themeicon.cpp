// Theme icons of file types through QMimeDatabase and QIcon::fromTheme.
#include "platform/win16/themeicon.h"

#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPixmap>

namespace kvwin {

HICON ExtractThemeIcon(const std::string& extension, int edge, std::string& iconName)
{
    // Cleared first, so a failed lookup leaves no name from an earlier call.
    iconName.clear();
    // A separator would turn the made-up file name below into a path.
    if (extension.empty() || extension.find_first_of("/\\") != std::string::npos)
        return 0;
    const QMimeDatabase db;
    // Matched by name alone, so no such file has to exist.
    const QList<QMimeType> types = db.mimeTypesForFileName(QStringLiteral("x.") + QString::fromStdString(extension));
    if (types.isEmpty())
        return 0;
    const QMimeType& type = types.first();
    for (const QString& name : {type.iconName(), type.genericIconName()}) {
        if (name.isEmpty() || !QIcon::hasThemeIcon(name))
            continue;
        const QImage image = QIcon::fromTheme(name).pixmap(edge, edge).toImage();
        if (image.isNull())
            continue;
        iconName = name.toStdString();
        // The theme may lack the size: at edge 32, an image 16 pixels wide is scaled to 32 x 32.
        // The caller frees the handle with DestroyIcon.
        return IconFromImage(image.width() == edge ? image
                                                   : image.scaled(edge, edge, Qt::IgnoreAspectRatio,
                                                                  Qt::SmoothTransformation));
    }
    return 0;
}

}  // namespace kvwin
