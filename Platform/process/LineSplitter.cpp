/*
 * Bytes go from append into m_line, and deliver hands each line on and empties the buffer. m_cut
 * and m_afterReturn outlive an append, so a long line or a "\r\n" split between two pieces is
 * still treated as one. finish offers an unbroken last line and resets the state, leaving the
 * splitter ready for another stream.
 */
#include "process/LineSplitter.h"

#include <algorithm>

namespace Platform {

LineSplitter::LineSplitter(LineHandler onLine, qsizetype maxLineBytes)
    : m_onLine(std::move(onLine))
    , m_maxLineBytes(std::max<qsizetype>(1, maxLineBytes))
{
}

void LineSplitter::append(const char *data, qsizetype size)
{
    const char *const end = data + size;
    const auto isBreak = [](char c) { return c == '\n' || c == '\r'; };
    while (data < end) {
        if (m_afterReturn && *data == '\n') {
            m_afterReturn = false;
            ++data;
            continue;
        }
        m_afterReturn = false;
        const char *const breakAt = std::find_if(data, end, isBreak);
        if (!m_cut) {
            const qsizetype room = m_maxLineBytes - m_line.size();
            const qsizetype got = breakAt - data;
            m_line.append(data, std::min(room, got));
            // Strictly greater: with a limit of 4, "abcd" still waits for its break, while "abcde"
            // delivers "abcd" at once and drops the "e".
            if (got > room) {
                deliver();
                m_cut = true;
            }
        }
        if (breakAt == end)
            break;
        if (!m_cut)
            deliver();
        m_cut = false;
        m_afterReturn = *breakAt == '\r';
        data = breakAt + 1;
    }
}

void LineSplitter::finish()
{
    if (!m_cut && !m_line.isEmpty())
        deliver();
    m_line.clear();
    m_cut = false;
    m_afterReturn = false;
}

void LineSplitter::deliver()
{
    if (m_onLine)
        m_onLine(m_line);
    m_line.clear();
}

} // namespace Platform
