#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace TestSupport {

// A set of pictures checked against a reference kept in tests/fixtures/pixels/<name>.png,
// so that a change of the image code that moves pixels shows. Each picture is one band of
// the file, top to bottom, at the left edge; the file holds the pictures' premultiplied
// RGBA bytes as they are (written and read as straight RGBA, so no conversion touches
// them). With VELMORA_RECORD_PIXELS=1 in the environment, check() writes the set as the new
// reference instead.
class PixelReference
{
public:
    explicit PixelReference(const QString &name);

    // picture is converted to Format_RGBA8888_Premultiplied first (render's format).
    void add(const QString &label, const QImage &picture);

    // One line for each picture that differs from its reference by more than tolerance in
    // a channel (or whose size differs), and for a missing or unreadable reference; empty
    // when all match, and after recording.
    QStringList check(int tolerance) const;
    // The largest difference in a channel of each picture from its reference; -1 for a
    // picture without one.
    std::vector<std::pair<QString, int>> differences() const;

    static QString path(const QString &name);

private:
    QImage atlas() const;

    QString m_name;
    std::vector<std::pair<QString, QImage>> m_pictures;
};

} // namespace TestSupport
