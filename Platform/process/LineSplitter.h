#pragma once

#include <QByteArray>

#include <functional>

namespace Platform {

// Cuts a child program's output into lines as it arrives, in pieces of any size. "\n",
// "\r" and "\r\n" each end one line, so progress that a program redraws in place with "\r"
// arrives a line at a time like any other; the break is not part of the line. An empty
// line between two breaks is offered as empty. A line longer than maxLineBytes is offered
// once, cut to that length, as soon as it passes it; the rest of it up to its break is
// dropped, so a program that never breaks its output cannot make us hold it all.
//
// Threads: one thread at a time; the handler runs on the thread that calls append or
// finish.
class LineSplitter
{
public:
    static constexpr qsizetype defaultMaxLineBytes = 64 * 1024;

    using LineHandler = std::function<void(const QByteArray &line)>;

    // An empty handler takes the lines and drops them.
    explicit LineSplitter(LineHandler onLine, qsizetype maxLineBytes = defaultMaxLineBytes);

    void append(const char *data, qsizetype size);
    void append(const QByteArray &bytes) { append(bytes.constData(), bytes.size()); }
    // The output has ended: what follows the last break, if anything, is the last line.
    void finish();

private:
    void deliver();

    LineHandler m_onLine;
    qsizetype m_maxLineBytes;
    QByteArray m_line; // the line in hand, without its break
    bool m_cut = false; // the line in hand was offered cut; its rest is dropped
    bool m_afterReturn = false; // the last byte was "\r": a "\n" now ends no further line
};

} // namespace Platform
