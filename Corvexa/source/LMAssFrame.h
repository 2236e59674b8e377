#pragma once

// One text subtitle event as FFmpeg's subtitle decoder gives it, and its display text.
//
// The event line comes in two forms: FFmpeg 5.1's (ReadOrder, Layer, Style, Name, MarginL,
// MarginR, MarginV, Effect, Text: 8 fields before the text, no prefix) and the older
// Dialogue line ("Dialogue: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV,
// Effect, Text": 9 fields before the text). dialogString() gives the same text for both.

#include <QString>

#include <cstdint>
#include <memory>

class LMAssFrame
{
public:
    // A location and length in UTF-16 code units, as QString counts them.
    struct Range
    {
        qsizetype location = 0;
        qsizetype length = 0;
        bool operator==(const Range &) const = default;
    };
    static constexpr qsizetype NotFound = -1;

    static std::shared_ptr<LMAssFrame> create() { return std::make_shared<LMAssFrame>(); }

    // The event line.
    QString ass() const { return m_ass; }
    // Prepares the display text once: every frame the event covers shares it.
    void setAss(const QString &ass);
    // Presentation time of the subtitle packet; microseconds.
    int64_t pts() const { return m_pts; }
    void setPts(int64_t pts) { m_pts = pts; }
    // Milliseconds after pts when the event is first shown / disappears.
    uint32_t start_display_time() const { return m_start_display_time; }
    void setStart_display_time(uint32_t ms) { m_start_display_time = ms; }
    uint32_t end_display_time() const { return m_end_display_time; }
    void setEnd_display_time(uint32_t ms) { m_end_display_time = ms; }
    // Not filled by the engine.
    QString event_format() const { return m_event_format; }
    void setEvent_format(const QString &format) { m_event_format = format; }
    int32_t text_index() const { return m_text_index; }
    void setText_index(int32_t index) { m_text_index = index; }

    QString assString() const { return m_ass; }

    // The range following the n-th comma counted from range's start, up to range's end;
    // {NotFound, 0} when there are fewer commas. With n below 2, or when the first comma
    // ends the range, the search stops after the first comma.
    static Range findAssTextString(const QString &string, Range range, int n);
    // The text after the n-th comma; empty when that is empty or there are fewer commas.
    static QString findAssTextString(const QString &string, int n);
    // The string with every override block in braces removed; empty for an empty string.
    static QString removeBraceFromTextString(const QString &string);

    // The display text: the Text field, override blocks removed, "\N" and "\n" as line
    // feeds. When the Text field is empty, the part after the last comma. Empty for no line.
    QString dialogString() const { return m_dialog; }

private:
    static QString dialogOf(const QString &ass);

    QString m_ass;
    QString m_dialog; // dialogOf(m_ass)
    int64_t m_pts = 0;
    uint32_t m_start_display_time = 0;
    uint32_t m_end_display_time = 0;
    QString m_event_format;
    int32_t m_text_index = 0;
};
