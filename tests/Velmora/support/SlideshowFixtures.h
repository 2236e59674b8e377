#pragma once

#include "slideshow/SlideshowRenderController.h"

#include <graphics/CIImage.h>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <memory>

// What the slideshow tests share: the sets in the source tree's Velmora/Resources (which the
// process's shared libraries load too), photos prepared as the slideshow model prepares them,
// and template folders written for a test.
namespace SlideshowFixtures {

QString resourcesDir();
QString shippedPlugin();
QString shippedTransitions();

// The sample picture Preview<index % 8>.png, 800 x 600.
QImage samplePhoto(int index);
// A shown photo as the model prepares it for a display: drawn to fill the smallest 4:3 box
// that covers the display, cut at the sides or the top and bottom. calls, when given, counts
// the preparations.
SlideshowRenderController::PhotoSource photoSource(
    const QImage &picture, std::shared_ptr<std::atomic<int>> calls = {});
// count sample photos for a template, at the speed factor metaRatio.
SlideshowRenderController::Slideshow slideshowOf(const QString &templateName, int count,
    double metaRatio = 1, std::shared_ptr<std::atomic<int>> calls = {});

// A composition file of our format.
QByteArray compositionData(const QString &program, const QVariantMap &parameters);
// A template in folder: name.plist with information, and name.qtz and "name Index.qtz" of the
// time line (a PhotoSequence with a Dissolve and its PhotoIndex).
void writeTemplate(const QString &folder, const QString &name, const QVariantMap &information,
    const QVariantMap &timeline = {});

// A frame drawn as a picture of its extent (a null frame gives a null picture).
QImage pictureOf(const Platform::CIImage &frame);
// Largest channel difference of two pictures of the same size; -1 when sizes differ.
int largestDifference(const QImage &a, const QImage &b);

} // namespace SlideshowFixtures
