#include "production/DVDMenuImageGeneratorCustomImage.h"

#include "AppExtention/Convert/DVDPageItem.h"
#include "AppExtention/Convert/DVDResource.h"
#include "AppExtention/Function/ControllerFunction.h"
#include "AppExtention/Function/ProjectRoots.h"
#include "View/MenuEditView/TextItem/EffectTextImage.h"

#include <authoring/DVDMenuImageGenerator.h>
#include <authoring/DVDMenuMake.h>
#include <disc/DVDLibrary.h>
#include <disc/DVDMenuElement.h>
#include <disc/DVDMenuPage.h>
#include <graphics/GraphicsContext.h>

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace DVDMenuImageGeneratorCustomImage {

namespace {

// Radii up to this are drawn as square corners.
constexpr double squareCornerLimit = 0.9;
// The part of a button's side its ring may take at most.
constexpr double ringShare = 0.3;

// The pixel of the picture at rest that keeps it from being empty (y-up).
const QRectF restPixel(200, 200, 1, 1);

std::shared_ptr<DVDResource> project()
{
    return ControllerFunction::appDelegate().dvd();
}

// The border width in whole pixels, taking at most ringShare of either side; never below 0
// (a negative width would paint outside the button).
double ringWidth(double borderWidth, const QRectF &area)
{
    double w = std::isfinite(borderWidth) ? std::trunc(borderWidth) : 0.0;
    w = std::trunc(std::min(ringShare * area.width(), w));
    w = std::trunc(std::min(ringShare * area.height(), w));
    return std::max(w, 0.0);
}

// A text item rounds its area as its backdrop is rounded; every other item by its own value.
double cornerRadius(
    const Platform::ObjectPtr &item, const DVDMenuElement &element, const QRectF &area)
{
    if (!element.isTextItem())
        return element.roundValue();
    const auto *pageItem = dynamic_cast<const DVDPageItem *>(item.get());
    const auto text = pageItem ? pageItem->textSource() : nullptr;
    if (!text)
        return 0;
    return float(text->backgroundRadius()) * float(std::min(area.width(), area.height())) * 0.5f;
}

} // namespace

ButtonAreas menuButtonAreas(const DVDMenuImageGenerator &generator, double borderWidth)
{
    ButtonAreas areas;
    // Overlapping buttons paint their union.
    areas.outer.setFillRule(Qt::WindingFill);
    areas.inner.setFillRule(Qt::WindingFill);
    const DVDMenuPage *page = DVDLibrary::asMenuPage(generator.menu());
    if (!page)
        return areas;
    const QSizeF frameSize = generator.getDVDVideoFormatSize();
    for (const Platform::ObjectPtr &item : page->items()) {
        const DVDMenuElement *element = DVDLibrary::asMenuElement(item);
        if (!element || !element->isValid() || element->isStaticItem())
            continue;
        // The rectangle spumux gives the button, so that the painted area and the button
        // coincide; an item wholly outside the frame, or narrower than two pixels in it, has
        // no button area.
        const QRectF button = DVDMenuMake::scaleRect(element->frame(), page->menuSize(), frameSize);
        if (button.isEmpty())
            continue;
        const QRectF area = button.adjusted(-1, -1, 1, 1);
        const double w = ringWidth(borderWidth, area);
        const QRectF inside = area.adjusted(w, w, -w, -w);
        double r = cornerRadius(item, *element, area);
        if (r > squareCornerLimit) {
            r = std::min({ r, area.width() / 2, area.height() / 2 });
            const double innerRadius = std::max(0.0, r - w);
            areas.outer.addRoundedRect(area, r, r);
            areas.inner.addRoundedRect(inside, innerRadius, innerRadius);
        } else {
            areas.outer.addRect(area);
            areas.inner.addRect(inside);
        }
    }
    return areas;
}

QColor getMenuItemImageDrawDVDBorderColor()
{
    const auto dvd = project();
    return dvd ? dvd->borderColor() : QColor();
}

QColor getMenuItemImageDrawDVDBorderFillColor()
{
    const auto dvd = project();
    return dvd ? dvd->fillColor() : QColor();
}

double getMenuItemImageDrawDVDBorderWidth()
{
    const auto dvd = project();
    return dvd ? dvd->borderWidth() : 0.0;
}

bool getMenuItemImageDrawUseFill()
{
    return true;
}

void drawDVDMenuImageSize(DVDMenuImageGenerator &generator, const QSizeF &size, const QString &name)
{
    Q_UNUSED(size)
    Platform::GraphicsContext *context = Platform::GraphicsContext::current();
    QPainter *painter = context ? context->painter() : nullptr;
    if (!painter)
        return;

    const bool highlight = name == QLatin1String("menu_highlight");
    QColor colour;
    if (highlight) {
        colour = getMenuItemImageDrawDVDBorderColor();
        if (!colour.isValid())
            colour = QColor::fromRgbF(0.2f, 0.2f, 0.7f, 0.7f);
    } else if (name == QLatin1String("menu_select")) {
        colour = QColor::fromRgbF(0, 0, 0, 0.35f);
    } else if (name == QLatin1String("menu_image")) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->fillRect(restPixel, QColor::fromRgbF(1, 1, 1, 0.07f));
        painter->restore();
        return;
    } else {
        return;
    }

    const ButtonAreas areas = menuButtonAreas(generator, getMenuItemImageDrawDVDBorderWidth());
    painter->save();
    // Hard edges: a subpicture holds four colours at most.
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillPath(areas.outer, colour);
    if (highlight) {
        painter->setCompositionMode(QPainter::CompositionMode_Clear);
        painter->fillPath(areas.inner, Qt::black);
        if (getMenuItemImageDrawUseFill()) {
            // Without a fill colour the inside takes the border colour again.
            if (const QColor fill = getMenuItemImageDrawDVDBorderFillColor(); fill.isValid())
                colour = fill;
            painter->setCompositionMode(QPainter::CompositionMode_Source);
            painter->fillPath(areas.inner, colour);
        }
    }
    painter->restore();
}

namespace {

// Loading the application library makes its painting the generator's, for every generator
// of the program (the library's globals are made before ours).
const bool installed = [] {
    DVDMenuImageGenerator::setPainter(&drawDVDMenuImageSize);
    return true;
}();

} // namespace

} // namespace DVDMenuImageGeneratorCustomImage
