/*
 * Finds theme pictures by name, keeps them in one process-wide cache and paints them as three-part
 * bars or button icons. Each lookup goes through image(), which drops the name's ending, so names
 * with and without one share an entry. A missing picture is a null QImage: drawing leaves that
 * part out, and a button shows its title.
 */
#include "AppTheme/ThemeArtwork.h"

#include "AppExtention/VelmoraLog.h"

#include <files/BundleResources.h>
#include <threads/Guarded.h>

#include <QAbstractButton>
#include <QHash>
#include <QIcon>
#include <QPainter>

#include <algorithm>

namespace {

Platform::Guarded<QHash<QString, QImage>> &cache()
{
    static Platform::Guarded<QHash<QString, QImage>> pictures;
    return pictures;
}

QString baseName(QString name)
{
    // At most one ending goes, and case counts: "A.tiff" gives "A", while "A.png" stays whole.
    for (const QLatin1String ending : { QLatin1String(".tiff"), QLatin1String(".tif") })
        if (name.endsWith(ending))
            return name.chopped(ending.size());
    return name;
}

} // namespace

QImage ThemeArtwork::image(const QString &name)
{
    const QString key = baseName(name);
    // Lookup, loading and insertion share one modify call, so no other caller can slip in between
    // and load the same picture again.
    return cache().modify([&](QHash<QString, QImage> &pictures) {
        const auto found = pictures.constFind(key);
        if (found != pictures.constEnd())
            return *found;
        const QString path = BundleResources::resourcePath() + QStringLiteral("/Theme/") + key
            + QStringLiteral(".png");
        QImage picture(path);
        if (picture.isNull())
            qCWarning(lcVelmora) << "theme picture missing:" << path;
        else
            picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        pictures.insert(key, picture); // a missing one too, so it is told once
        return picture;
    });
}

int ThemeArtwork::height(const QString &name)
{
    return image(name).height();
}

void ThemeArtwork::drawThreePartImage(QPainter &painter, const QRectF &rect, const QString &left,
    const QString &fill, const QString &right)
{
    const QImage l = image(left);
    const QImage f = image(fill);
    const QImage r = image(right);
    // In a narrow rect the left cap gets at most half and the right cap what is left, so they
    // never overlap: caps of 10 in a width of 12 become 6 and 6, with no fill between.
    const double leftWidth = std::min<double>(l.width(), rect.width() / 2);
    const double rightWidth = std::min<double>(r.width(), rect.width() - leftWidth);
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (!l.isNull())
        painter.drawImage(QRectF(rect.x(), rect.y(), leftWidth, rect.height()), l);
    if (!f.isNull())
        painter.drawImage(QRectF(rect.x() + leftWidth, rect.y(),
                              rect.width() - leftWidth - rightWidth, rect.height()),
            f);
    if (!r.isNull())
        painter.drawImage(
            QRectF(rect.right() - rightWidth, rect.y(), rightWidth, rect.height()), r);
    painter.restore();
}

void ThemeArtwork::showOnButton(
    QAbstractButton &button, const QString &picture, const QString &title)
{
    const QImage shown = image(picture);
    button.setIcon(shown.isNull() ? QIcon() : QIcon(QPixmap::fromImage(shown)));
    if (!shown.isNull())
        button.setIconSize(shown.size());
    // An earlier title is cleared when the picture shows.
    button.setText(shown.isNull() ? title : QString());
    button.setToolTip(title);
    button.setAccessibleName(title);
}
