#pragma once

#include <archive/Value.h>

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class DVDLibrary;

// Paints the three subpicture pictures of one menu page, each the size of the encoded
// frame: "menu_image" (always shown), "menu_highlight" (the highlighted button) and
// "menu_select" (the selected button). The application's painter, registered with
// setPainter, draws them; without one the generator paints plainly: one colour over the
// frame with a transparent hole inside every valid element whose highlight is a ring.
//
// Threads: pictures are painted on the calling thread; each painting leaves the thread's
// current graphics context as it found it. setPainter may be called from any thread (the
// painter is one Platform::Guarded value for the process).
class DVDMenuImageGenerator
{
public:
    // Draws the picture name of the generator's page into
    // Platform::GraphicsContext::current() (y-up, frame pixels, fully transparent). A
    // std::exception it throws is dropped; the picture keeps what was drawn before it.
    using Painter = std::function<void(
        DVDMenuImageGenerator &generator, const QSizeF &size, const QString &name)>;
    // Installs the painter for every later painting, from any thread; an empty one restores
    // the plain painting.
    static void setPainter(Painter painter);

    // The colour of the plain painting of a picture name.
    static QColor plainColorForName(const QString &name);

    DVDMenuImageGenerator() = default;

    // The page to paint: any DVDMenuPage.
    Platform::ObjectPtr menu() const { return m_menu; }
    void setMenu(const Platform::ObjectPtr &menu) { m_menu = menu; }
    std::shared_ptr<DVDLibrary> dvd() const { return m_dvd; }
    void setDvd(const std::shared_ptr<DVDLibrary> &dvd) { m_dvd = dvd; }

    // dvd's dvdVideoSize (720 x 480 or 720 x 576); empty without a description.
    QSizeF getDVDVideoFormatSize() const;
    // A new picture of that size (premultiplied RGBA); null when no canvas can be made.
    QImage generatorImageForName(const QString &name);
    // Paints the picture and writes it as PNG to path, replacing what is there (a link is
    // replaced, not followed). False when nothing was written.
    bool generatorImageForName(const QString &name, const QString &path);
    // One rectangle per valid element whose highlight is a ring: its frame mapped into the
    // frame and shrunk by 10 pixels on every side, y-up. The sizes come from the generator's
    // own dvd; the description argument is not used.
    QPainterPath hightlightMaskForMenu(
        const Platform::ObjectPtr &menu, const std::shared_ptr<DVDLibrary> &dvd) const;

private:
    Platform::ObjectPtr m_menu;
    std::shared_ptr<DVDLibrary> m_dvd;
};
