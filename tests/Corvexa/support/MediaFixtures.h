#pragma once

// Small media files shared by the media-engine tests, made once with the ffmpeg program
// into <build>/fixtures (TestSupport::mediaFixture) and reused by later runs. Each
// function answers the file's path, or an empty string when it could not be made.

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <vector>

namespace MediaFixtures {

// MPEG-PS, MPEG-2 video 320x240 25 fps + MP2 48 kHz stereo, 3 s; the muxer starts the
// video a little after the audio, so the container start is the audio's.
QString mpegPS();
// Matroska: MPEG-4 video, MP2 audio, an SRT track (language "fre", events at 0.5-1.5 s
// "Hello, world" and 2.0-3.0 s "Second line"), chapters 0-1.5 s "Opening" and 1.5-3 s
// without a title; 3 s.
QString matroskaChapters();
// M4A: AAC 48 kHz stereo 3 s and a PNG cover picture (attached-picture disposition).
QString m4aCover();
// A copy of m4aCover whose audio sample entry's codec tag reads "drms".
QString m4aDRM();
// MP4: MPEG-4 video 320x240 25 fps (a key frame every 12 frames) + AAC, 5 s.
QString mp4VideoAudio();
// MP3, 44.1 kHz stereo, 3 s.
QString mp3();
// WavPack, 44.1 kHz stereo, 3 s.
QString wavPack();
// RealMedia: RealVideo 1.0 + AC-3, 3 s.
QString realMedia();
// WMA (ASF): WMA v2, 44.1 kHz stereo, 3 s.
QString wma();
// WAV, 16-bit PCM 48 kHz stereo, 1 s: audio only.
QString wav48k();
// Matroska with two audio streams (440 Hz and 880 Hz sines, 48 kHz stereo PCM), 2 s.
QString twoAudioStreams();
// An ffmetadata file: a container FFmpeg opens, with no streams.
QString noStreams();
// The first 40 % of mp4VideoAudio (its index is at the end, so FFmpeg refuses it).
QString truncatedMp4();
// The first half of matroskaChapters: opens, its packets end early.
QString truncatedMatroska();
// A text file named .mp4.
QString textAsMp4();
// SubRip text: "Hello, world" 0.5-1.5 s, "Second line" 2.0-3.0 s, "Third line" 4.0-5.0 s.
QString srtThreeEvents();

// ffprobe's JSON view of a file (-show_format -show_streams and any extra arguments, such
// as "-show_packets"); an empty object when ffprobe fails.
QJsonObject ffprobe(const QString &path, const QStringList &extra = {});
// Its streams by kind: TestSupport::streamOf.

struct Fixture
{
    const char *name;
    QString (*make)();
    bool opens; // whether FFmpeg opens it (and so the engine's source)
};
// Every fixture above, for table-driven tests.
const std::vector<Fixture> &all();

} // namespace MediaFixtures
