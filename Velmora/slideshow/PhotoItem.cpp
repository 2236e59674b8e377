/*
 * Turns a photo file into a reduced JPEG working copy, and turns that copy into the 4:3 picture a
 * display needs. Importing reads the file upright, draws it to the working size, writes it and
 * fills a new item. For a frame, slideshowPictureInSize looks in a process-wide store of prepared
 * pictures behind a mutex, and on a miss reduces, crops and then cuts or fits the photo, in that
 * order. Saving copies the working copy into the package. Decoding does not restore the image
 * path, so loadSourceAtPath has to run before a decoded photo can give a picture.
 */
#include "slideshow/PhotoItem.h"

#include "AppExtention/ArchivedValues.h"
#include "AppExtention/ProjectFileNames.h"
#include "AppExtention/SkippedFiles.h"
#include "AppExtention/VelmoraLog.h"
#include "slideshow/CropItem.h"
#include "slideshow/PhotoReader.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyedArchiver.h>
#include <archive/KeyedUnarchiver.h>
#include <files/FileManagerExtention.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

static const bool registered = Platform::ClassRegistry::add<PhotoItem>(
    QStringLiteral("PhotoItem"), QStringLiteral("NSObject"));

namespace {

// These strings are the archive's format, shared by encodeWithCoder and initWithCoder: changing
// one, even the spelling of "PI_KeepStandRatio", would leave that value of existing projects
// unread.
const QString kImageName = QStringLiteral("PI_ImageName");
const QString kSavedName = QStringLiteral("PI_SavedImageName");
const QString kOriginalSize = QStringLiteral("PI_OriginalSize");
const QString kThumbnail = QStringLiteral("PI_Thumbnail");
const QString kCropItem = QStringLiteral("PI_CropItem");
const QString kKeepRatio = QStringLiteral("PI_KeepStandRatio");

constexpr double kStandardRatio = 4.0 / 3.0;

// A static inside a function is built on first use, so the order in which other statics are
// initialised does not matter. Guarded lets an import thread read the folder while another sets
// it.
Platform::Guarded<QString> &workingFolder()
{
    static Platform::Guarded<QString> folder;
    return folder;
}

// Rounds to whole pixels, 800 x 1066.67 becoming 800 x 1067. Neither side falls below 1, since a
// QImage with a side of 0 is null.
QSize pixelSize(const QSizeF &size)
{
    return QSize(
        std::max(1, int(std::lround(size.width()))), std::max(1, int(std::lround(size.height()))));
}

bool isUsable(const Platform::CIImage &image, const char *function)
{
    if (image.isNull()) {
        qCWarning(lcVelmora).noquote() << QStringLiteral("%1: Image is nil").arg(function);
        return false;
    }
    // Callers divide by the extent's sides to get ratios and scales, so an empty extent has to
    // stop here.
    if (image.extent().width() < 0.01 || image.extent().height() < 0.01) {
        qCWarning(lcVelmora).noquote() << QStringLiteral("%1: Imagesize isn't valid").arg(function);
        return false;
    }
    return true;
}

// The image's extent mapped onto rect: scaled and moved, nothing cut.
Platform::CIImage placedIn(const Platform::CIImage &image, const QRectF &rect)
{
    const QRectF e = image.extent();
    const double sx = rect.width() / e.width();
    const double sy = rect.height() / e.height();
    // The offset moves the extent's corner to rect's corner after scaling. An extent from x = 10,
    // 100 wide, put on a rect from x = 20, 200 wide, has sx = 2 and offset 20 - 10 * 2 = 0, so 10
    // goes to 20 and 110 to 220. The two scales are independent: proportions hold only when the
    // caller's rect has them.
    return image.transformed(
        QTransform(sx, 0, 0, sy, rect.x() - e.x() * sx, rect.y() - e.y() * sy));
}

// Writes the picture as JPEG into a new file of the folder, named "<number>.jpg" and
// created exclusively; the path, or empty with *error set.
QString writeWorkingCopy(const QImage &picture, const QString &folder, QString *error)
{
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        *error = QStringLiteral("the photo working folder %1 cannot be made").arg(folder);
        return {};
    }
    for (;;) {
        const QString path
            = folder + QStringLiteral("/%1.jpg").arg(ProjectFileNames::uniqueNumber());
        // O_EXCL makes the call fail with EEXIST when the name is taken, instead of overwriting
        // another photo's copy. The loop then draws a new number; any other error ends it.
        const int fd = ::open(
            QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            *error
                = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return {};
        }
        QFile file;
        // The QFile takes over the descriptor, so close() below also closes fd.
        file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
        QImageWriter writer(&file, "JPEG");
        // The flush counts as part of the write: buffered bytes may fail to reach the disk only
        // then, for instance when it is full. A failed file is removed, so that no partial JPEG
        // stays in the folder.
        const bool written = writer.write(picture) && file.flush();
        const QString why = written ? QString() : writer.errorString();
        file.close();
        if (!written) {
            ::unlink(QFile::encodeName(path).constData());
            *error = QStringLiteral("%1: %2").arg(path, why);
            return {};
        }
        return path;
    }
}

} // namespace

PhotoItem::PhotoItem()
    : m_cropItem(std::make_shared<CropItem>())
{
}

PhotoItem::~PhotoItem() = default;

void PhotoItem::updateAppTempPath(const QString &folder)
{
    workingFolder().set(folder);
}

QString PhotoItem::appTempPath()
{
    const QString folder = workingFolder().get();
    return folder.isEmpty() ? FileManagerExtention::tempFileDirectory(QStringLiteral("temp-photo"))
                            : folder;
}

// 6000 x 4000 has r = 1.5, above 4/3, and gives 900 x 600; 3000 x 4000 has r = 0.75 and gives 800
// x 1066.67. Both sides of photoSize must be above zero.
QSizeF PhotoItem::workingCopySize(const QSizeF &photoSize)
{
    const double r = photoSize.width() / photoSize.height();
    if (r > kStandardRatio)
        return QSizeF(600 * r, 600);
    return QSizeF(800, 800 / r);
}

// The side that would fall short is matched to the box and the other runs over: 900 x 600 in 80 x
// 80 gives 120 x 80, and 600 x 900 gives 80 x 120. Nothing is cut here.
QSizeF PhotoItem::thumbnailSize(const QSizeF &pictureSize, const QSizeF &box)
{
    const double q = pictureSize.width() / pictureSize.height();
    const double boxRatio = box.width() / box.height();
    if (q > boxRatio)
        return QSizeF(box.height() * q, box.height());
    if (q < boxRatio)
        return QSizeF(box.width(), box.width() / q);
    return box;
}

QImage PhotoItem::thumbnailOfImage(const QImage &image, const QSizeF &box)
{
    if (image.isNull())
        return {};
    // The size already carries the picture's proportions. Keeping the aspect ratio again could
    // change a side by a pixel after the rounding.
    return image.scaled(pixelSize(thumbnailSize(QSizeF(image.size()), box)), Qt::IgnoreAspectRatio,
        Qt::SmoothTransformation);
}

QImage PhotoItem::resortableThumnbailOfMaxSize(const QSizeF &maxSize) const
{
    // Works from the small kept thumbnail and reads no file, so a maxSize above the thumbnail's
    // own size enlarges it.
    return thumbnailOfImage(imgThumbnail(), maxSize);
}

// With a ratio of 4/3, a 1920 x 1080 display (1.78) gives 1920 x 1440, and a 1080 x 1920 display
// (0.56) gives 2560 x 1920. The box runs past the display on one side at most.
QSizeF PhotoItem::standardRatioBoxSize(double ratio, const QSizeF &displaySize)
{
    const double dw = displaySize.width();
    const double dh = displaySize.height();
    if (ratio > dw / dh)
        return QSizeF(ratio * dh, dh);
    return QSizeF(dw, dw / ratio);
}

std::shared_ptr<PhotoItem> PhotoItem::itemWithPhotoPath(const QString &path, QString *error)
{
    QString why;
    // The reader gets the size rule itself, so it can decode a large photo already reduced. The
    // result may still differ from the working size, which is why it is drawn to size below.
    const PhotoReader::Result read = PhotoReader::read(path, &PhotoItem::workingCopySize);
    const QImage &photo = read.image;
    if (photo.isNull()) {
        if (error)
            *error = read.error;
        return {};
    }
    // Computed from the upright size of the file, not from the decoded image, which may be
    // reduced. A photo of 300 x 200 is enlarged to 900 x 600 here.
    const QSizeF size = workingCopySize(QSizeF(read.uprightSize));
    QImage drawn(pixelSize(size), QImage::Format_RGB32);
    // JPEG has no transparency, so transparent parts of a PNG or WebP come out black. The fill
    // also gives the new image defined pixels, which QImage does not do by itself.
    drawn.fill(Qt::black);
    {
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(drawn.size())), photo);
    }
    const QString written = writeWorkingCopy(drawn, appTempPath(), &why);
    if (written.isEmpty()) {
        qCWarning(lcVelmora) << "photo skipped:" << path << why;
        if (error)
            *error = SkippedFiles::workingCopyFailed(why);
        return {};
    }
    auto item = std::make_shared<PhotoItem>();
    item->setStrImagePath(written);
    item->setStrImageName(ProjectFileNames::lastPathComponent(written));
    item->setStrSourceName(ProjectFileNames::lastPathComponent(path));
    // The size of the photo as shown upright, not that of the working copy.
    item->setSzOriginalSize(QSizeF(read.uprightSize));
    item->setImgThumbnail(thumbnailOfImage(drawn));
    // The package name is drawn separately from the working copy's name; saveSourceAtPath may
    // still replace it when it is taken.
    item->setStrSavedName(ProjectFileNames::photoCopyName(ProjectFileNames::uniqueNumber()));
    return item;
}

Platform::CIImage PhotoItem::cropCIImage(const Platform::CIImage &image, const CropItem &crop)
{
    if (!isUsable(image, "CropCIImage"))
        return {};
    if (!crop.isCropped())
        return image;
    // The crop knows only the size, so its rect counts from 0,0 and the image's extent must start
    // there too. Moving the rect's corner to the origin before cutting makes the result start at
    // 0,0 again.
    const QRectF rect = crop.cropRectInSize(image.extent().size());
    return image.translated(-rect.x(), -rect.y())
        .cropped(QRectF(0, 0, rect.width(), rect.height()));
}

Platform::CIImage PhotoItem::standardRatioCuttedCIImage(
    const Platform::CIImage &image, double ratio, const QSizeF &displaySize)
{
    if (!isUsable(image, "standardRatioCuttedCIImage"))
        return {};
    const QSizeF box = standardRatioBoxSize(ratio, displaySize);
    const double q = image.extent().width() / image.extent().height();
    // Covers the box and centres the overhang. A 900 x 600 picture (q = 1.5) in a 1920 x 1440 box
    // is drawn 2160 x 1440 from x = -120, so the crop below takes 120 off the left and the right.
    const QSizeF drawn
        = q > ratio ? QSizeF(box.height() * q, box.height()) : QSizeF(box.width(), box.width() / q);
    const QRectF rect(
        QPointF((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2), drawn);
    return placedIn(image, rect).cropped(QRectF(QPointF(0, 0), box));
}

Platform::CIImage PhotoItem::standardRatioFilledCIImage(const Platform::CIImage &image,
    const Platform::CIColor &fill, double ratio, const QSizeF &displaySize)
{
    if (!isUsable(image, "standardRatioFilledCIImage"))
        return {};
    const QSizeF box = standardRatioBoxSize(ratio, displaySize);
    const QRectF rect = standardRatioFittedRect(image.extent().size(), ratio, displaySize);
    const QRectF boxRect(QPointF(0, 0), box);
    // The picture lies over the fill, and both are cropped to the box, so the result's extent is
    // the box whatever the picture's proportions.
    return placedIn(image, rect)
        .cropped(boxRect)
        .composited(Platform::CIImage::constantColor(fill).cropped(boxRect));
}

QRectF PhotoItem::standardRatioFittedRect(
    const QSizeF &pictureSize, double ratio, const QSizeF &displaySize)
{
    const QSizeF box = standardRatioBoxSize(ratio, displaySize);
    const double q = pictureSize.width() / pictureSize.height();
    // The opposite choice to the cut version: the longer side meets the box and the rest stays
    // free. A 900 x 600 picture in a 1920 x 1440 box becomes 1920 x 1280 at y = 80, with bars of
    // 80 above and below.
    const QSizeF drawn
        = q > ratio ? QSizeF(box.width(), box.width() / q) : QSizeF(box.height() * q, box.height());
    return QRectF(
        QPointF((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2), drawn);
}

Platform::CIImage PhotoItem::precessImage(
    const Platform::CIImage &image, const QSizeF &displaySize, const CropItem &crop)
{
    if (image.isNull())
        return image;
    const double w = image.extent().width();
    const double h = image.extent().height();
    // Measures the part the crop leaves, not the whole picture, because that part is what has to
    // fill the display. A tight crop therefore keeps more pixels of the photo.
    const double cw = w * crop.dWidthRatio();
    const double ch = h * crop.dHeightRatio();
    // Reduces only when the cropped part is larger than the display both ways; otherwise one side
    // would end up with too few pixels.
    if (!(cw > displaySize.width() && ch > displaySize.height()))
        return image;
    // The smaller factor keeps both sides large enough. A 900 x 600 picture with crop ratios of 1
    // on a 400 x 300 display has factors 2.25 and 2, so s = 2 and the width is 450. Rounded up to
    // a multiple of 4 it is 452, and the height follows from the proportions: 452 / 1.5 = 301.33,
    // drawn as 301.
    const double s = std::min(cw / displaySize.width(), ch / displaySize.height());
    int width = int(w / s);
    width = (width + 3) / 4 * 4;
    const double height = width / (w / h);
    const QImage drawn
        = image.render(image.extent(), QSize(width, std::max(1, int(std::lround(height)))));
    return Platform::CIImage::fromQImage(drawn);
}

Platform::CIImage PhotoItem::originalCIImage() const
{
    // No auto-transform is needed: the working copy was drawn upright when the photo was imported.
    QImageReader reader(strImagePath());
    const QImage picture = reader.read();
    return picture.isNull() ? Platform::CIImage() : Platform::CIImage::fromQImage(picture);
}

Platform::CIImage PhotoItem::slideshowCIImageInSize(const QSizeF &displaySize) const
{
    return slideshowPictureInSize(displaySize).image;
}

namespace {

// The slideshow pictures made last, for every renderer: each piece of a title sets up a
// renderer of its own, and each would otherwise read and scale the same photos again. A
// picture is known by everything it is made of, the working copy's size and time included.
struct PreparedKey
{
    QString path;
    qint64 bytes = -1;
    QDateTime modified;
    double centreX = 0, centreY = 0, width = 0, height = 0;
    bool keepStandardRatio = false;
    QSizeF displaySize;

    // Compares all the fields, so one added later counts at once. Whatever else comes to influence
    // preparedPicture has to become a field here, or a stale picture would be returned.
    bool operator==(const PreparedKey &) const = default;
};

class PreparedPictures
{
public:
    // A hit does not move the entry forward, so entries leave in the order they were made, not by
    // last use.
    std::optional<PhotoItem::SlideshowPicture> find(const PreparedKey &key)
    {
        std::lock_guard lock(m_mutex);
        for (const auto &[kept, picture] : m_pictures)
            if (kept == key)
                return picture;
        return std::nullopt;
    }
    void keep(const PreparedKey &key, const PhotoItem::SlideshowPicture &picture)
    {
        std::lock_guard lock(m_mutex);
        // Two renderers can miss on the same key and both prepare the picture; removing the
        // earlier entry first leaves one per key.
        std::erase_if(m_pictures, [&key](const auto &entry) { return entry.first == key; });
        m_pictures.emplace_front(key, picture);
        // As many as the pieces of a title draw at once, a few photos each.
        if (m_pictures.size() > 16)
            m_pictures.pop_back();
    }
    void clear()
    {
        // The pictures are swapped out under the lock and released after it, so freeing their
        // memory does not hold up other renderers.
        std::deque<std::pair<PreparedKey, PhotoItem::SlideshowPicture>> dropped;
        {
            std::lock_guard lock(m_mutex);
            dropped.swap(m_pictures);
        }
    }

private:
    std::mutex m_mutex;
    std::deque<std::pair<PreparedKey, PhotoItem::SlideshowPicture>> m_pictures;
};

PreparedPictures &preparedPictures()
{
    // Created on first use and not destroyed, so a thread still rendering while the process exits
    // does not meet a destroyed mutex.
    static auto *pictures = new PreparedPictures();
    return *pictures;
}

} // namespace

void PhotoItem::forgetPreparedPictures()
{
    preparedPictures().clear();
}

PhotoItem::SlideshowPicture PhotoItem::slideshowPictureInSize(const QSizeF &displaySize) const
{
    const std::shared_ptr<CropItem> crop = oCropItem() ? oCropItem() : std::make_shared<CropItem>();
    // The file's size and time are taken before its pixels are read. If the copy is replaced in
    // between, the new picture is kept under the old stamp, which a later lookup with the new
    // stamp does not match.
    const QFileInfo file(strImagePath());
    const PreparedKey key { strImagePath(), file.size(), file.lastModified(), crop->dCenterXRatio(),
        crop->dCenterYRatio(), crop->dWidthRatio(), crop->dHeightRatio(), bKeepStandardRatio(),
        displaySize };
    const bool known = file.exists();
    if (known)
        if (auto kept = preparedPictures().find(key))
            return *kept;
    const SlideshowPicture picture = preparedPicture(displaySize, *crop);
    // A failed picture is not kept, so the next call tries the file again.
    if (known && !picture.image.isNull())
        preparedPictures().keep(key, picture);
    return picture;
}

PhotoItem::SlideshowPicture PhotoItem::preparedPicture(
    const QSizeF &displaySize, const CropItem &crop) const
{
    // Reducing comes before cropping, so the later steps handle fewer pixels. The crop still fits
    // because it is held as ratios of the picture, not as pixels.
    Platform::CIImage image = precessImage(originalCIImage(), displaySize, crop);
    image = cropCIImage(image, crop);
    if (image.isNull())
        return {};
    if (!bKeepStandardRatio())
        return { standardRatioCuttedCIImage(image, kStandardRatio, displaySize) };
    const Platform::CIImage filled = standardRatioFilledCIImage(
        image, Platform::CIColor { 0, 0, 0, 1 }, kStandardRatio, displaySize);
    if (filled.isNull())
        return {};
    // Takes the rect from the same function and arguments that standardRatioFilledCIImage used to
    // place the photo, so the two agree. The size must be that of the cropped image.
    return { filled, standardRatioFittedRect(image.extent().size(), kStandardRatio, displaySize) };
}

ProjectFileCopy::Result PhotoItem::saveSourceAtPath(const QString &folder)
{
    if (strImagePath().isEmpty()) {
        ProjectFileCopy::Result missing;
        missing.outcome = ProjectFileCopy::Outcome::Missing;
        missing.error
            = QStringLiteral("the photo %1 (%2) has no file").arg(strImageName(), strSavedName());
        return missing;
    }
    QString name = strSavedName();
    // The name is joined to the package folder, so one of another form, such as that of an item
    // that has not been given a name yet, is replaced first.
    if (!ProjectFileNames::isPhotoCopyName(name))
        name = ProjectFileNames::photoCopyName(ProjectFileNames::uniqueNumber());
    ProjectFileCopy::Result result;
    for (int attempt = 0; attempt < 100; ++attempt) {
        result = ProjectFileCopy::placeCopy(
            strImagePath(), folder + QLatin1Char('/') + name, ProjectFileCopy::Existing::Refuse);
        // Only a conflict, where the name belongs to another file, is worth a new name; success or
        // any other failure ends the loop. After 100 conflicts the last one is returned.
        if (result.outcome != ProjectFileCopy::Outcome::Conflict)
            break;
        name = ProjectFileNames::photoCopyName(ProjectFileNames::uniqueNumber());
    }
    // The new name is stored only once the copy is in place, so a failed save leaves the item with
    // the name it had.
    if (result.placed())
        setStrSavedName(name);
    return result;
}

void PhotoItem::loadSourceAtPath(const QString &folder)
{
    const QString name = strSavedName();
    // A name of another form gives an empty path instead of being joined to the folder;
    // saveSourceAtPath then reports the photo as Missing.
    setStrImagePath(
        ProjectFileNames::isPhotoCopyName(name) ? folder + QLatin1Char('/') + name : QString());
}

void PhotoItem::encodeWithCoder(Platform::KeyedArchiver &coder) const
{
    // The image path and the source name are left out: the path is rebuilt from the saved name and
    // the package folder when a project is opened.
    coder.encodeObject(kImageName, Platform::ValueTraits<QString>::toValue(strImageName()));
    coder.encodeObject(kSavedName, Platform::ValueTraits<QString>::toValue(strSavedName()));
    coder.encodeObject(kOriginalSize, Platform::ValueTraits<QSizeF>::toValue(szOriginalSize()));
    coder.encodeObject(kThumbnail, ArchivedValues::imageValue(imgThumbnail()));
    coder.encodeObject(kCropItem, Platform::Value(oCropItem()));
    coder.encodeBool(kKeepRatio, bKeepStandardRatio());
}

void PhotoItem::initWithCoder(Platform::KeyedUnarchiver &coder)
{
    setStrImageName(ArchivedValues::decodeString(coder, kImageName));
    const QString saved = ArchivedValues::decodeString(coder, kSavedName);
    // A null name passes, as the photo may have been stored without one. After a failure the
    // remaining fields are still read, and loadSourceAtPath checks the name again before using it.
    if (!saved.isNull() && !ProjectFileNames::isPhotoCopyName(saved))
        coder.fail(
            QStringLiteral("a photo's saved name \"%1\" is not one a project makes").arg(saved));
    setStrSavedName(saved);
    setSzOriginalSize(ArchivedValues::decodeSize(coder, kOriginalSize));
    setImgThumbnail(ArchivedValues::decodeImage(coder, kThumbnail));
    setOCropItem(ArchivedValues::decodeObject<CropItem>(coder, kCropItem));
    setBKeepStandardRatio(ArchivedValues::decodeBool(coder, kKeepRatio));
}
