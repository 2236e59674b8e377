/*
 * Ties a sound file to a clip movie that is rebuilt from the file's path, and keeps the clip's
 * edits in a dictionary, the form in which they are archived. Loading goes from source to clip to
 * applied edits; saving goes the other way, reading the clip's edits back just before the archive
 * is written.
 */
#include "AppExtention/Convert/MusicData.h"

#include "AppExtention/ArchivedValues.h"
#include "AppExtention/Convert/Clip/VCMovie.h"
#include "AppExtention/Convert/DVDFileSource.h"
#include "AppExtention/Convert/MovieAttributes.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyValueTable.h>
#include <archive/KeyedUnarchiver.h>
#include <core/LMFFTypes.h>

// The initialiser does the registering as the program loads; the variable itself is not read here.
static const bool registered = Platform::ClassRegistry::add<MusicData>(
    QStringLiteral("MusicData"), QStringLiteral("CodingBase"));

MusicData::MusicData() = default;

MusicData::~MusicData() = default;

std::shared_ptr<MusicData> MusicData::musicDataWithPath(const QString &path)
{
    auto clip = VCMovie::movieWithPath(path);
    if (!clip || !clip->hasAudio())
        return {};
    auto music = std::make_shared<MusicData>();
    music->setFileSource(DVDFileSource::sourceWithPath(path));
    music->setVcmovie(std::move(clip));
    return music;
}

void MusicData::loadVCMovieFromProject()
{
    // Without a source the path is empty, and the attributes are applied only if a clip with a
    // decoded movie results.
    const auto source = fileSource();
    loadVCMovieWithPath(source ? source->path() : QString());
    updateMovieAttributesToMovie();
}

void MusicData::loadVCMovieWithPath(const QString &path)
{
    setVcmovie(VCMovie::movieWithPath(path));
}

void MusicData::newMediaEditDic()
{
    // Passing the present dictionary lets an unchanged subtitle source be reused. Without a
    // decoded movie nothing comes back, and the saved edits stay.
    if (auto attributes = MovieAttributes::attributesOfMovie(vcmovie(), movieAttributes()))
        setMovieAttributes(std::move(attributes));
}

void MusicData::updateMovieAttributesToMovie()
{
    MovieAttributes::applyToMovie(movieAttributes(), vcmovie());
}

std::shared_ptr<PlayableMovie> MusicData::ffmovie() const
{
    const auto clip = vcmovie();
    return clip ? clip->movie() : nullptr;
}

double MusicData::musicDuration() const
{
    const auto clip = vcmovie();
    return clip ? lm_ff_time_to_double(clip->trimDuration()) : 0.0;
}

const Platform::KeyValueTable &MusicData::keyValueTable() const
{
    using M = MusicData;
    // Starts from the base class's table, so the inherited keys remain reachable.
    static const Platform::KeyValueTable table
        = Platform::KeyValueTable(&CodingBase::keyValueTable())
              .property<M>(QStringLiteral("fileSource"), &M::fileSource, &M::setFileSource)
              .property<M>(
                  QStringLiteral("movieAttributes"), &M::movieAttributes, &M::setMovieAttributes);
    return table;
}

QStringList MusicData::allCoderKeys() const
{
    return { QStringLiteral("fileSource"), QStringLiteral("movieAttributes") };
}

void MusicData::encodeWithCoder(Platform::KeyedArchiver &coder) const
{
    // Refreshes the dictionary before the base class encodes it. The member is mutable and set
    // directly because this method is const and the setter is not.
    if (auto attributes = MovieAttributes::attributesOfMovie(vcmovie(), movieAttributes()))
        m_movieAttributes.set(std::move(attributes));
    CodingBase::encodeWithCoder(coder);
}

void MusicData::initWithCoder(Platform::KeyedUnarchiver &coder)
{
    CodingBase::initWithCoder(coder);
    if (coder.failed())
        return;
    // The base class has filled in the dictionary by now; a bad value fails the whole read, with
    // the reason as its message.
    if (const auto attributes = movieAttributes()) {
        const QString why = MovieAttributes::invalidReason(*attributes);
        if (!why.isEmpty())
            coder.fail(why);
    }
}
