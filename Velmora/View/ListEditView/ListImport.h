#pragma once

#include "AppExtention/Function/ProjectRoots.h"
#include "AppExtention/SkippedFiles.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class MediaData;

// Turns chosen or dropped files into new clips of the content list: one clip per accepted
// video (split at its chapter marks when the user agrees), or one slideshow clip of a set
// of pictures. Each accepted source is registered with the project; the clips are not yet
// in the list: the caller places them on the main thread.
//
// Threads: any thread but the main one for files (it opens and probes them); ask is called
// on the calling thread and must itself reach the main thread.
class ListImport
{
public:
    // The chapter question; true applies the marks.
    using ChapterQuestion = std::function<bool()>;
    // Told before each file of a batch (index from 0, of count); false stops the batch
    // before that file.
    using Progress = std::function<bool(int index, int count)>;
    using Refusal = SkippedFile;
    struct Batch
    {
        std::vector<std::shared_ptr<MediaData>> medias; // in the order of the paths
        std::vector<Refusal> refused;
        std::vector<Refusal> cut; // files with more chapters than a title holds
        bool asked = false; // whether the chapter question was asked
    };

    // One clip per accepted path; ask runs at most once, on the first file with chapter
    // marks, and its answer holds for every later file of the batch. A stop by progress
    // keeps the clips of the files before it.
    static Batch createMediaDataAlertApplyChaptersWithPaths(const QStringList &paths,
        const ChapterQuestion &ask, const ProjectRoots::Snapshot &roots,
        const Progress &progress = {});
    // The clip of a file, or null (with the reason in *refusal when given).
    static std::shared_ptr<MediaData> createMediaDataWithPath(
        const QString &path, const ProjectRoots::Snapshot &roots, Refusal *refusal = nullptr);
    // One slideshow clip of the readable pictures; null when there is none. *refused lists
    // the pictures left out.
    static std::shared_ptr<MediaData> createMediaDataWithImagePaths(const QStringList &paths,
        const ProjectRoots::Snapshot &roots, std::vector<Refusal> *refused = nullptr);
    // The clips of the pieces between the chapter marks of the clip's source, each over a
    // new section of that source and over the clip's own movie; never null entries. Past
    // the 99 chapters a title holds the pieces are dropped and cut says so.
    static std::vector<std::shared_ptr<MediaData>> createMediaDataChaptersForMediaData(
        const std::shared_ptr<MediaData> &media, const ProjectRoots::Snapshot &roots,
        Refusal *cut = nullptr);
    // Why a video that opens is refused as damaged: no picture decodes at its start, or
    // none half a second before the end its header gives. Empty when both decode, and for
    // files that do not open as video (refusalReason names those).
    static QString damageReason(const QString &path);
    // Why a file gives no clip, in a few words; a file named as a picture is judged as one.
    static QString refusalReason(const QString &path);
    // The one message that names every refused file (SkippedFiles::message); empty when
    // none was.
    static QString refusalMessage(const std::vector<Refusal> &refused);
    // Whether the file name's extension is that of a picture the application reads.
    static bool isPicturePath(const QString &path);
};
