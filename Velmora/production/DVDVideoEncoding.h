#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class DVDLibrary;

// The encoding phase of a production run as the workflow drives it: it turns the disc
// description into the stream files that dvdauthor reads, in the run's work folder:
// "title<n>.dvd" for every title and, on a disc with menus, "menu<n>.dvd" for every page
// (n counts from 0 by position in titles() and menus()). The workflow makes one per run
// through a Factory and checks those files afterwards.
//
// Threads: makeDVDVideo runs on the production worker and blocks it until the files are
// written, the encoding failed or it was cancelled; progress and cancel may be called from
// any thread meanwhile. An encoding is used for one makeDVDVideo.
class DVDVideoEncoding
{
public:
    using Factory = std::function<std::unique_ptr<DVDVideoEncoding>()>;

    virtual ~DVDVideoEncoding() = default;

    virtual void makeDVDVideo(const std::shared_ptr<DVDLibrary> &disc, const QString &workFolder)
        = 0;
    // 0 to 1 over the whole phase.
    virtual double progress() const = 0;
    // Stops the conversion in progress and skips the rest.
    virtual void cancel() = 0;
    // Whether the last makeDVDVideo failed (not cancelled), and why, for the user.
    virtual bool isFailed() const = 0;
    virtual QString failureReason() const = 0;

    // Bytes the stream files of disc will take, estimated before anything is encoded: the
    // project's size estimate (DVDCapacity::bytesForSeconds) of its titles' and pages'
    // seconds at videoKbits, plus the 448 kbit/s of the AC-3 audio and 64 KiB a file.
    virtual int64_t estimatedStreamBytes(const DVDLibrary &disc) const;
    // CPU seconds the encoding of disc will take (DVDWorkCost::encodingCost), for the
    // progress bar's shares.
    virtual double estimatedCost(const DVDLibrary &disc) const;
    // What is being encoded, in words for the progress window ("Encoding title 2 of 4",
    // "Making the menus"); empty when there is nothing to say.
    virtual QString activity() const { return {}; }

    // The video rate the disc's streams are encoded at, kbit/s: its dvdBitrate, but 9000 when
    // it is unset or higher. The MPEG-2 encoder refuses a rate of 0, and the program stream
    // (10.08 Mbit/s) cannot carry a higher constant video rate beside the AC-3 track.
    static int64_t videoKbits(const DVDLibrary &disc);
};
