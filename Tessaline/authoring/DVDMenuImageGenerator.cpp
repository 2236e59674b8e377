/*
 * Paints the subpicture images of a menu page and writes them as PNG files. A picture is drawn on
 * a canvas of the video frame's size, either by the process-wide painter or by a plain fill with
 * holes cut where highlight rings belong. The file-writing overload paints through the other one,
 * then encodes and stores the result. The page and the description must be set beforehand, since
 * the canvas size comes from the description.
 */
#include "authoring/DVDMenuImageGenerator.h"

#include "authoring/DVDMenuMake.h"
#include "authoring/DVDProgramRunner.h"
#include "disc/DLBitmapImage.h"
#include "disc/DVDLibrary.h"
#include "disc/DVDMenuElement.h"
#include "disc/DVDMenuPage.h"
#include "disc/TessalineLog.h"

#include <graphics/GraphicsContext.h>
#include <threads/Guarded.h>

#include <QBuffer>

#include <exception>

namespace {

Platform::Guarded<DVDMenuImageGenerator::Painter> gPainter;

// The ring left around a hole of the plain painting, in frame pixels.
constexpr double ringWidth = 10;

DVDMenuImageGenerator::Painter currentPainter()
{
    // Returns a copy, so a painting in progress keeps its painter even if setPainter() replaces it
    // meanwhile.
    return gPainter.get();
}

} // namespace

void DVDMenuImageGenerator::setPainter(Painter painter)
{
    gPainter.set(std::move(painter));
}

QColor DVDMenuImageGenerator::plainColorForName(const QString &name)
{
    if (name == QLatin1String("menu_select"))
        return QColor::fromRgbF(1, 0, 0, 0.3f);
    if (name == QLatin1String("menu_image"))
        return QColor::fromRgbF(1, 1, 1, 0.07f);
    // Any name other than the two above, "menu_highlight" included, gets this translucent blue.
    return QColor::fromRgbF(0.2f, 0.2f, 0.7f, 0.7f);
}

QSizeF DVDMenuImageGenerator::getDVDVideoFormatSize() const
{
    return m_dvd ? m_dvd->dvdVideoSize() : QSizeF();
}

QImage DVDMenuImageGenerator::generatorImageForName(const QString &name)
{
    const std::shared_ptr<DLBitmapImage> canvas
        = DLBitmapImage::imageWithSize(getDVDVideoFormatSize());
    if (!canvas)
        return {};
    // Makes the canvas the current graphics context, which is where a registered painter draws.
    // unlockFocus() below must be reached on each path, hence the catch around the painter.
    canvas->lockFocus();
    if (Platform::GraphicsContext *context = canvas->context()) {
        if (const Painter painter = currentPainter()) {
            try {
                painter(*this, canvas->size(), name);
            } catch (const std::exception &) {
                // A failing painter leaves what it drew so far.
            }
        } else if (QPainter *p = context->painter()) {
            p->fillRect(QRectF(QPointF(0, 0), canvas->size()), plainColorForName(name));
            // Clear mode erases to full transparency wherever the path covers, so the black brush
            // supplies only coverage, not colour.
            p->setCompositionMode(QPainter::CompositionMode_Clear);
            p->fillPath(hightlightMaskForMenu(m_menu, m_dvd), Qt::black);
        }
    }
    canvas->unlockFocus();
    return canvas->bitmapImageRep();
}

bool DVDMenuImageGenerator::generatorImageForName(const QString &name, const QString &path)
{
    const QImage picture = generatorImageForName(name);
    if (picture.isNull())
        return false;
    // Encoded in memory first, so a failed encoding leaves an existing file at the path untouched.
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")
        || !DVDProgramRunner::writeFileAtomically(path, png)) {
        qCWarning(lcTessaline) << "cannot write the picture" << name << "to" << path;
        return false;
    }
    return true;
}

QPainterPath DVDMenuImageGenerator::hightlightMaskForMenu(
    const Platform::ObjectPtr &menu, const std::shared_ptr<DVDLibrary> &dvd) const
{
    Q_UNUSED(dvd)
    QPainterPath mask;
    // Overlapping holes stay holes.
    mask.setFillRule(Qt::WindingFill);
    const DVDMenuPage *page = DVDLibrary::asMenuPage(menu);
    // Something that is not a menu page gives an empty mask, and the plain painting then keeps its
    // fill unbroken.
    if (!page)
        return mask;
    const QSizeF frameSize = getDVDVideoFormatSize();
    for (const Platform::ObjectPtr &item : page->items()) {
        const DVDMenuElement *element = DVDLibrary::asMenuElement(item);
        if (!element || !element->isValid() || !element->highlightModeEmptyInDVD())
            continue;
        // The mapped frame loses 10 pixels on each side: 100 x 40 leaves a hole of 80 x 20.
        const QRectF hole = DVDMenuMake::scaleRect(element->frame(), page->menuSize(), frameSize)
                                .adjusted(ringWidth, ringWidth, -ringWidth, -ringWidth);
        // An element mapped to 20 pixels or less in either direction has no inside left. It gets
        // no hole and stays fully covered by the colour.
        if (hole.width() > 0 && hole.height() > 0)
            mask.addRect(hole);
    }
    return mask;
}
