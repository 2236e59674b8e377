#pragma once

#include <QString>

// A file being made for a destination: written under a unique hidden name in the same
// folder (with the same extension, so a muxer guessed from the name is the same) and moved
// over the destination only by commit(). An existing file at the destination therefore
// survives a failed or cancelled run, and nothing the run did not make is ever removed.
// The reserved file is removed unless it was committed. Every writer of an output file
// goes through here, so that they all leave the same file behind.
class LMPendingOutputFile
{
public:
    // Reserves the file: created empty with the mode of any new file (0666 less the
    // creation mask), which the committed file keeps, also when it replaces one with
    // another mode. isValid() tells whether that worked.
    explicit LMPendingOutputFile(const QString &destination);
    ~LMPendingOutputFile();
    LMPendingOutputFile(const LMPendingOutputFile &) = delete;
    LMPendingOutputFile &operator=(const LMPendingOutputFile &) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    // Where to write; empty when nothing could be reserved.
    QString path() const { return m_path; }
    QString destination() const { return m_destination; }
    // Moves the written file over the destination; true when it is there now. Otherwise
    // the written file is removed.
    bool commit();
    // Removes the reserved file; the destination is left as it is.
    void discard();

private:
    QString m_destination;
    QString m_path;
};
