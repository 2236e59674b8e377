#pragma once

// What the photo-disc benches share: a menu page's slideshow background of photos, as the
// background picture dialog makes it.

#include <AppExtention/Convert/BackPictureItem.h>
#include <AppExtention/Convert/BackgroundRenderData.h>

#include <QImage>
#include <QStringList>

#include <memory>

namespace BenchBackground {

// The default background slideshow over the first count photos, with the previews of both
// aspects.
inline std::shared_ptr<BackgroundRenderData> slideshowOf(const QStringList &photos, int count)
{
    auto drawer = BackgroundRenderData::defaultDrawer();
    BackgroundRenderData::PictureList pictures;
    for (int i = 0; i < count && i < photos.size(); ++i) {
        const QImage photo(photos[i]);
        auto picture = std::make_shared<BackPictureItem>();
        picture->setPath(photos[i]);
        picture->setPreviewImage16_9(
            photo.scaled(854, 480, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        picture->setPreviewImage4_3(
            photo.scaled(640, 480, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        pictures.push_back(picture);
    }
    drawer->setImageItemArray(pictures);
    return drawer;
}

} // namespace BenchBackground
