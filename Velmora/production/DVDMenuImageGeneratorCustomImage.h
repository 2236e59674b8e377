#pragma once

#include <QColor>
#include <QPainterPath>
#include <QSizeF>
#include <QString>

class DVDMenuImageGenerator;

// The application's painting of a menu page's subpicture pictures, in the highlight style of
// the open project (ControllerFunction::appDelegate().dvd()): "menu_highlight" shows every
// button as a ring of the border colour around an inside of the fill colour, "menu_select" as
// a solid area of translucent black, "menu_image" is transparent but for one almost
// transparent pixel. Buttons are the page's valid items that are not static texts, each
// painted over the rectangle spumux gives its button, grown by a pixel on every side.
// Antialiasing is off, so a picture holds at most three colours with the transparent one, as
// a DVD subpicture needs.
//
// The application library installs drawDVDMenuImageSize as DVDMenuImageGenerator's painter
// when it is loaded, so every generator of the program paints this way.
//
// Threads: any thread; the project's settings and the page are read through their own locks.
namespace DVDMenuImageGeneratorCustomImage {

// The project's settings; invalid colours and 0 when no project is open.
QColor getMenuItemImageDrawDVDBorderColor();
QColor getMenuItemImageDrawDVDBorderFillColor();
double getMenuItemImageDrawDVDBorderWidth(); // pixels
// Whether the inside of a highlighted button is filled with the fill colour: always.
bool getMenuItemImageDrawUseFill();

// The areas of the page's buttons in frame pixels (y-up): each button's rectangle grown by a
// pixel on every side, rounded by the item's radius when it is above 0.9 (a text item's is
// its backdrop's), and inside it the same inset by the ring width, the border width in whole
// pixels, at most 0.3 of either side.
struct ButtonAreas
{
    QPainterPath outer, inner;
};
ButtonAreas menuButtonAreas(const DVDMenuImageGenerator &generator, double borderWidth);

// Paints the picture name of generator's page into Platform::GraphicsContext::current(),
// which is the generator's transparent canvas of its frame size. size is not used: the
// geometry comes from the generator and the page. Other names draw nothing.
void drawDVDMenuImageSize(
    DVDMenuImageGenerator &generator, const QSizeF &size, const QString &name);

} // namespace DVDMenuImageGeneratorCustomImage
