#pragma once

#include <QString>

// One production step's work folder: made fresh (mode 0700, a unique name) in the
// application's private temporary area, and removed with everything in it when the object
// goes, after a failure or a cancel too. With the environment variable keepVariable() set
// to anything but "0" or empty, it is kept and its path logged, for inspection.
class BurnDVDWorkFolder
{
public:
    static const char *keepVariable(); // "VELMORA_KEEP_WORK_FOLDER"
    // The folder of the temporary area that holds the work folders.
    static QString parentFolder();

    // prefix begins the folder's name ("temp" gives "temp-Ab3xYz").
    explicit BurnDVDWorkFolder(const QString &prefix = QStringLiteral("temp"));
    ~BurnDVDWorkFolder();
    BurnDVDWorkFolder(const BurnDVDWorkFolder &) = delete;
    BurnDVDWorkFolder &operator=(const BurnDVDWorkFolder &) = delete;

    // Empty when the folder could not be made (the temporary area not private, no room).
    QString path() const { return m_path; }
    bool isValid() const { return !m_path.isEmpty(); }
    QString file(const QString &name) const { return m_path + QLatin1Char('/') + name; }
    // The names in the folder, sorted, for the log.
    QString listing() const;

private:
    QString m_path;
};
