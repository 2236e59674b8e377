#pragma once

#include <archive/Value.h>
#include <core/CodingBase.h>
#include <threads/Guarded.h>

#include <QString>

#include <memory>
#include <optional>

class DVDFileSource;
class PlayableMovie;
class VCMovie;

// The background music of a menu page: a sound file (copied into the package like every
// user file) with its own clip movie for trims, fades and volume. The clip movie is rebuilt
// on load and the saved edits (movieAttributes) applied to it, as for a clip.
class MusicData : public CodingBase
{
public:
    MusicData();
    ~MusicData() override;

    // A new music of the file; null when the file gives no audio.
    static std::shared_ptr<MusicData> musicDataWithPath(const QString &path);

    // loadVCMovieWithPath with the file source's path, then updateMovieAttributesToMovie.
    void loadVCMovieFromProject();
    void loadVCMovieWithPath(const QString &path);
    void newMediaEditDic();
    void updateMovieAttributesToMovie();

    std::shared_ptr<PlayableMovie> ffmovie() const;
    // The trimmed length, seconds.
    double musicDuration() const;

    std::shared_ptr<DVDFileSource> fileSource() const { return m_fileSource.get(); }
    void setFileSource(std::shared_ptr<DVDFileSource> source)
    {
        m_fileSource.set(std::move(source));
    }
    std::shared_ptr<VCMovie> vcmovie() const { return m_vcmovie.get(); }
    void setVcmovie(std::shared_ptr<VCMovie> clip) { m_vcmovie.set(std::move(clip)); }
    std::optional<Platform::ValueMap> movieAttributes() const { return m_movieAttributes.get(); }
    void setMovieAttributes(std::optional<Platform::ValueMap> attributes)
    {
        m_movieAttributes.set(std::move(attributes));
    }

    const Platform::KeyValueTable &keyValueTable() const override;
    // "fileSource", "movieAttributes".
    QStringList allCoderKeys() const override;
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override;
    void initWithCoder(Platform::KeyedUnarchiver &coder) override;

private:
    Platform::Guarded<std::shared_ptr<DVDFileSource>> m_fileSource;
    Platform::Guarded<std::shared_ptr<VCMovie>> m_vcmovie;
    mutable Platform::Guarded<std::optional<Platform::ValueMap>> m_movieAttributes;
};
