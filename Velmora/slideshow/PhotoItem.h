#pragma once

#include "AppExtention/ProjectFileCopy.h"

#include <archive/Object.h>
#include <graphics/CIImage.h>
#include <threads/Guarded.h>

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <memory>

class CropItem;

// One photo of a slideshow. Adding a photo writes a reduced working copy (a JPEG covering
// 800 x 600) into the photo working folder and keeps an 80 x 80 cover thumbnail; the frame
// engine prepares each frame's picture from the working copy (slideshowCIImageInSize). The
// project save copies the working copy into the package's "slideshow-photo" under
// strSavedName, and opening a project points strImagePath there.
//
// Threads: the fields are atomic or guarded; a photo is made on an import thread, edited
// on the main thread and read on the frame engine's render queue.
class PhotoItem : public Platform::Object
{
public:
    PhotoItem();
    ~PhotoItem() override;

    // The folder new photos write their working copies into, kept for the process; by
    // default "temp-photo" of the temporary area.
    static void updateAppTempPath(const QString &folder);
    static QString appTempPath();

    // A new photo with its working copy written, or null (with the reason in *error) when
    // the file is no readable picture or its working copy cannot be written.
    static std::shared_ptr<PhotoItem> itemWithPhotoPath(
        const QString &path, QString *error = nullptr);

    // The working copy's size for a photo of w x h pixels: 600 high and 600 x r wide when
    // r = w / h is above 4/3, else 800 wide and 800 / r high; it covers 800 x 600.
    static QSizeF workingCopySize(const QSizeF &photoSize);
    // The size that covers a x b with the picture's proportions.
    static QSizeF thumbnailSize(const QSizeF &pictureSize, const QSizeF &box);
    static QImage thumbnailOfImage(const QImage &image, const QSizeF &box = QSizeF(80, 80));
    // The photo's thumbnail for the sort grid: imgThumbnail covering maxSize with its
    // proportions (thumbnailOfImage); null without a thumbnail.
    QImage resortableThumnbailOfMaxSize(const QSizeF &maxSize) const;
    // The smallest box of ratio w / h (4/3) covering the display: ratio x Dh by Dh when the
    // ratio is above Dw / Dh, else Dw by Dw / ratio.
    static QSizeF standardRatioBoxSize(double ratio, const QSizeF &displaySize);

    // Preparation of a frame's picture, plain functions over images; null in, null out.
    static Platform::CIImage cropCIImage(const Platform::CIImage &image, const CropItem &crop);
    static Platform::CIImage standardRatioCuttedCIImage(
        const Platform::CIImage &image, double ratio, const QSizeF &displaySize);
    static Platform::CIImage standardRatioFilledCIImage(const Platform::CIImage &image,
        const Platform::CIColor &fill, double ratio, const QSizeF &displaySize);
    // The image reduced to what a display of that size needs once the crop is applied.
    static Platform::CIImage precessImage(
        const Platform::CIImage &image, const QSizeF &displaySize, const CropItem &crop);

    // The rect (y-up pixels of the 4:3 box) a picture of that size covers when fitted into
    // the box standardRatioFilledCIImage makes.
    static QRectF standardRatioFittedRect(
        const QSizeF &pictureSize, double ratio, const QSizeF &displaySize);

    // A frame's picture and the part of it the photo covers (the rest is the black fill);
    // an empty photoRect means all of it.
    struct SlideshowPicture
    {
        SlideshowPicture(Platform::CIImage picture = {}, QRectF photo = {})
            : image(std::move(picture))
            , photoRect(photo)
        {
        }
        Platform::CIImage image;
        QRectF photoRect;
    };

    // The working copy read afresh; null when it cannot be read.
    Platform::CIImage originalCIImage() const;
    // The working copy reduced, cropped and brought to the 4:3 box (fitted on black when
    // bKeepStandardRatio, else cut to fill it); null when a step fails.
    Platform::CIImage slideshowCIImageInSize(const QSizeF &displaySize) const;
    // The same with the photo's place in it. The few made last are kept for every renderer
    // while the working copy, the crop, the ratio choice and the size stay as they were.
    SlideshowPicture slideshowPictureInSize(const QSizeF &displaySize) const;
    // Lets go of the pictures kept for every renderer (a production's, once it has ended).
    static void forgetPreparedPictures();

    // Copies the working copy into the folder (the package's "slideshow-photo") under
    // strSavedName. A file of that name that is not this photo is never taken for it: the
    // photo then takes a new name, made unique by creating the file exclusively.
    ProjectFileCopy::Result saveSourceAtPath(const QString &folder);
    // strImagePath = folder/strSavedName, whether or not that file exists.
    void loadSourceAtPath(const QString &folder);

    bool bKeepStandardRatio() const { return m_keepStandardRatio; }
    void setBKeepStandardRatio(bool keep) { m_keepStandardRatio = keep; }
    QImage imgThumbnail() const { return m_thumbnail.get(); }
    void setImgThumbnail(const QImage &image) { m_thumbnail.set(image); }
    std::shared_ptr<CropItem> oCropItem() const { return m_cropItem.get(); }
    void setOCropItem(std::shared_ptr<CropItem> crop) { m_cropItem.set(std::move(crop)); }
    QString strImagePath() const { return m_imagePath.get(); }
    void setStrImagePath(const QString &path) { m_imagePath.set(path); }
    QString strImageName() const { return m_imageName.get(); }
    void setStrImageName(const QString &name) { m_imageName.set(name); }
    // The name of the file the photo was imported from, for the reader; empty for a photo
    // read from a package, which keeps only its copy.
    QString strSourceName() const { return m_sourceName.get(); }
    void setStrSourceName(const QString &name) { m_sourceName.set(name); }
    QString strSavedName() const { return m_savedName.get(); }
    void setStrSavedName(const QString &name) { m_savedName.set(name); }
    QSizeF szOriginalSize() const { return m_originalSize.get(); }
    void setSzOriginalSize(const QSizeF &size) { m_originalSize.set(size); }

    // Keys "PI_ImageName", "PI_SavedImageName", "PI_OriginalSize", "PI_Thumbnail",
    // "PI_CropItem", "PI_KeepStandRatio". A saved name that is not "Image-" and digits
    // fails the coder: it is joined to a package folder.
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override;
    void initWithCoder(Platform::KeyedUnarchiver &coder) override;

private:
    SlideshowPicture preparedPicture(const QSizeF &displaySize, const CropItem &crop) const;
    std::atomic<bool> m_keepStandardRatio { true };
    Platform::Guarded<QImage> m_thumbnail;
    Platform::Guarded<std::shared_ptr<CropItem>> m_cropItem;
    Platform::Guarded<QString> m_imagePath;
    Platform::Guarded<QString> m_imageName;
    Platform::Guarded<QString> m_savedName;
    Platform::Guarded<QString> m_sourceName;
    Platform::Guarded<QSizeF> m_originalSize;
};
