/*
 * Reports which photos the time line shows between the input time and a fixed lookahead after it,
 * without touching the canvas. The time line and lookahead are set at construction, so render
 * depends on its inputs alone.
 */
#include "composition/PhotoIndexProgram.h"

#include <algorithm>

namespace Platform {

namespace {

const QString kCount = QStringLiteral("Count");
const QString kIndexs = QStringLiteral("Indexs");

// Past this many photos a count is a mistake, not a slideshow.
constexpr double maxCount = 1 << 20;

} // namespace

PhotoIndexProgram::PhotoIndexProgram(const ValueMap &parameters)
    : m_timeline(timeline(parameters))
    , m_lookahead(std::clamp(number(parameters, QStringLiteral("Lookahead"), 1.25), 1.0, 60.0))
{
}

std::shared_ptr<const CompositionProgram> PhotoIndexProgram::make(
    const ValueMap &parameters, QString *)
{
    return std::shared_ptr<const CompositionProgram>(new PhotoIndexProgram(parameters));
}

QStringList PhotoIndexProgram::inputKeys() const
{
    return { timeInput(), kCount };
}

QStringList PhotoIndexProgram::outputKeys() const
{
    return { kIndexs };
}

void PhotoIndexProgram::render(
    CompositionCanvas &, double, const QVariantMap &inputs, QVariantMap &outputs) const
{
    // Limited while still a double, so the conversion to int cannot overflow.
    const int count = int(std::clamp(numberInput(inputs, kCount), 0.0, maxCount));
    const double time = numberInput(inputs, timeInput());
    QVariantMap indexes;
    const auto [first, last] = m_timeline.shownBetween(time, time + m_lookahead, count);
    // Keys count from the first photo: first 3 and last 5 give "0": 3, "1": 4, "2": 5. A negative
    // first leaves the map empty.
    for (int i = first; i >= 0 && i <= last; ++i)
        indexes.insert(QString::number(i - first), i);
    outputs.insert(kIndexs, indexes);
}

} // namespace Platform
