#pragma once

// Media and slideshows shared by the production tests: music made once with the ffmpeg
// program into <build>/fixtures, photos of one colour, and slideshows of them.

#include <QColor>
#include <QString>

#include <memory>

class RenderItem;

namespace ProductionFixtures {

// WAV, a 440 Hz sine, 16-bit 48 kHz stereo, of that many seconds.
QString music(int seconds);
// A PNG of 800 x 600 in one colour, in the fixtures folder; its path.
QString solidPhoto(const QColor &colour);
// A slideshow of count photos of one colour on the default template, each shown for
// perPhoto seconds; its photos' working copies go to a folder of this test process.
std::shared_ptr<RenderItem> solidSlideshow(const QColor &colour, int count, double perPhoto);

} // namespace ProductionFixtures
