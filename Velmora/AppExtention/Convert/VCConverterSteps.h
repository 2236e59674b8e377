#pragma once

#include "AppExtention/Convert/Clip/PlayableClip.h"
#include "AppExtention/Convert/VCConverterStages.h"

#include <core/LMFFTypes.h>
#include <timeline/LMFFMovie.h>

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

struct AVFrame;
class LMCImagePool;
class PlayableMovie;

// The steps the converter's one pipeline and its title in pieces (VCTitlePieces) share: the
// per-frame picture step, the black picture, the small tests and the failure texts.
namespace VCConverterSteps {

using FramePtr = std::shared_ptr<AVFrame>;
// What the writer thread does with a converted picture (null: it could not be converted).
using WriteFrame = std::function<VCConverterStages::WriteJob(FramePtr frame)>;

// The last picture a run of decodeAndSubmit calls scaled straight from the decoder's: a
// time that shows the same decoded frame again (a 25 fps clip on a 29.97 fps disc shows
// every fifth frame twice) writes that picture again instead of scaling it once more.
// One for each run of times in order, used from its converter thread.
struct LastPicture
{
    // The decoded frame, by its pixels and time: a later frame the decoder puts in the same
    // buffer has another time. Its wrapper is new on each decoding call, and holding the
    // frame would keep a decoder picture more.
    const uint8_t *pixels = nullptr;
    int64_t pts = 0;
    // Set by the picture's preparation, which runs before any later write.
    std::shared_ptr<FramePtr> scaled;
};

// Decodes the movie's picture at movie time `time` (the clip's range) and hands it to the
// stages: scaled straight from the decoder's picture when direct allows and nothing of the
// clip's applies then (or written again, when last scaled it for the time before), else
// drawn (frames that draw themselves) or edited; then written through writeFrame. A null
// movie, or one that gives no picture there, is written black (writeFrame(nullptr)) at once.
void decodeAndSubmit(VCConverterStages &stages, PlayableMovie *movie,
    const std::shared_ptr<PlayableClip> &clip, int64_t time, bool direct,
    const std::shared_ptr<LMCImagePool> &pool, const WriteFrame &writeFrame,
    LastPicture *last = nullptr);

// Pictures in flight in a conversion that shares a run with others: two for each picture
// thread (one being made, one waiting) and two at the writer, as far as the one pipeline's
// pool. Each one waiting to be made holds its decoded picture, and a run holds one such set
// for every place.
int picturesInFlight(int pictureThreads);

// A black picture in the format; null when it could not be made. One picture for every caller
// while any of them holds it (the pieces of a title at once): the encoders only read it.
FramePtr blackPicture(const LMFFVideoFormat &format);

// A ".dvd" path (any case): a DVD program stream.
bool isDvdPath(const QString &path);
// The last of the medias; null when there are none.
std::shared_ptr<LMFFMedia> lastMedia(const LMFFMovie::MediaList &medias);
// The most decoded pixels a picture of the clips' movies has.
int64_t largestSourcePixels(const PlayableClip::ClipList &clips);
// The clip's fade-in and fade-out in sample frames at rate; none without a playable segment.
std::pair<int64_t, int64_t> fadeFrames(const std::shared_ptr<PlayableClip> &clip, int rate);

// The failure texts: "Converting to PATH: ..." with what went wrong.
enum class Failure {
    NoContainer,
    NoStream, // with the stream's name
    NothingToWrite,
    CannotOpen,
    Pictures,
    Writing,
    CannotFinish,
    NothingWritten,
    Pieces,
};
QString failureText(Failure failure, const QString &path, const QString &stream = {});

} // namespace VCConverterSteps
