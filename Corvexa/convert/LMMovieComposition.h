#pragma once

// Tracks of media files (LMMovieCompositionTrack, one stream of one file each) placed side
// by side on one timeline and exported into one new file by copying their packets in
// one-second slices; nothing is decoded. Each track gets an output stream of its own.
//
// Threads: made, filled and exported on one thread (exportToFile runs on the caller's
// thread), so the track list has no lock; cancel, progress and the durations (atomics) may
// be used from any thread, and a cancel is seen at the next track of a slice. The export
// writes beside the path and moves the file over it only when it succeeded, so a failed or
// cancelled export leaves whatever was at the path alone.

#include <QString>

#include <atomic>
#include <memory>
#include <vector>

class LMMovieCompositionTrack;

class LMMovieComposition
{
public:
    using TrackList = std::vector<std::shared_ptr<LMMovieCompositionTrack>>;

    LMMovieComposition();
    ~LMMovieComposition();
    LMMovieComposition(const LMMovieComposition &) = delete;
    LMMovieComposition &operator=(const LMMovieComposition &) = delete;

    // A new track on stream 0 of the file at position (seconds), appended; answers it.
    std::shared_ptr<LMMovieCompositionTrack> insert(
        const QString &path, double position, double rate);
    void insertTrack(std::shared_ptr<LMMovieCompositionTrack> track);
    TrackList tracks() const;
    void setTracks(TrackList tracks);

    // Writes the composition; true when the file is at the path. A packet the muxer refuses
    // is lost (logged); a write error (a full disk) ends the export as failed.
    bool exportToFile(const QString &path);
    // min(0.99, export_duration / max(total_duration, 1)).
    double progress() const;
    void cancel() { m_is_cancelled = true; }
    bool is_cancelled() const { return m_is_cancelled; }
    // Of the last export: the latest end of the tracks, and the start of the slice being
    // written; seconds.
    double total_duration() const { return m_total_duration; }
    double export_duration() const { return m_export_duration; }

private:
    std::atomic<bool> m_is_cancelled { false };
    std::atomic<double> m_total_duration { 0 };
    std::atomic<double> m_export_duration { 0 };
    TrackList m_tracks;
};
