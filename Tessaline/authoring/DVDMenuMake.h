#pragma once

#include "authoring/DVDAuthoringStep.h"

#include <archive/Value.h>
#include <threads/Guarded.h>

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

class DVDLibrary;

// Adds one menu page's button subpictures to its encoded menu stream with spumux: writes the
// subpicture description and the three pictures (DVDMenuImageGenerator) into the work
// folder, runs spumux with the menu stream as input and the output stream as output, and
// removes the description and pictures again.
//
// Prepared once with makeMenu, started once with start() (DVDAuthoringStep). Two runs in
// one work folder share the picture names and must not overlap.
class DVDMenuMake : public DVDAuthoringStep
{
public:
    DVDMenuMake();

    // Prepares the run for page menu of dvd: video is the encoded menu stream, path the
    // stream to write (output()), work the work folder. start() then returns true when
    // spumux added the buttons; on failure (refused page, cancel, missing program or input,
    // a non-zero exit, an "ERR:" line or "0 subtitles added" in its log) the output stream
    // is removed.
    void makeMenu(const Platform::ObjectPtr &menu, const std::shared_ptr<DVDLibrary> &dvd,
        const QString &path, const QString &video, const QString &work);
    // Bytes written / max(1000, bytes of the input); not clamped.
    double progress() const override;

    QString input() const;

    // The spumux description of the page: one button per element with a target, named as in
    // the dvdauthor description, its rectangle in frame pixels with the origin at the top.
    static QString xmlConfigForMenu(const Platform::ObjectPtr &menu, const DVDLibrary &dvd);
    static QSizeF getDVDVideoFormatSize(const DVDLibrary &dvd);
    // rect on a menu canvas of menuSize mapped to frame pixels of fitSize: scaled, grown to
    // whole pixels, clipped to the frame, each of x, y, width and height truncated to an
    // even number. Both y-up. A rectangle outside the frame gives the zero rectangle.
    static QRectF scaleRect(const QRectF &rect, const QSizeF &menuSize, const QSizeF &fitSize);

    bool makeMenuHelper(const Platform::ObjectPtr &menu, const std::shared_ptr<DVDLibrary> &dvd,
        const QString &path, const QString &video, const QString &work);

private:
    void setInput(const QString &input);

    Platform::Guarded<QString> m_input;
};
