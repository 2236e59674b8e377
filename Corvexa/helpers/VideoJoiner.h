#pragma once

#include <archive/Object.h>

#include <QString>

#include <memory>
#include <vector>

class VideoJoinerItem;

// A list of movie pieces to be joined into one file at path by the helper program
// Kestrane beside the executable, which gets the command "joiner" and the path of this
// object's keyed archive (root object; keys "path" and "tracks", the tracks being
// VideoJoinerItem objects).
class VideoJoiner : public Platform::Object
{
public:
    using TrackList = std::vector<std::shared_ptr<VideoJoinerItem>>;

    VideoJoiner() = default;

    // The joiner archived at path, reading nothing but a VideoJoiner and its items with
    // their keys of their own types, within the caps of a joiner archive
    // (Platform::PropertyListCheck::joinerArchive); null (logged) for anything else.
    static std::shared_ptr<VideoJoiner> joinerWithPath(const QString &path);

    QString path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }
    const TrackList &tracks() const { return m_tracks; }
    void setTracks(TrackList tracks) { m_tracks = std::move(tracks); }

    void join(const QString &path, double position, double rate);

    // A new empty file of this user in a private folder of the temporary area (mode 0600);
    // empty (logged) when it cannot be made.
    QString tempFilePath() const;
    // Archives the joiner, runs Kestrane on the archive until it exits and removes the
    // archive. Answers whether Kestrane ran and exited with 0.
    bool exportMovie();

    void encodeWithCoder(Platform::KeyedArchiver &coder) const override;
    void initWithCoder(Platform::KeyedUnarchiver &coder) override;

private:
    QString m_path;
    TrackList m_tracks;
};
