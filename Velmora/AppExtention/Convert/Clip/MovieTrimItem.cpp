/*
 * Turns a range held in seconds into microsecond ticks and settles how it is archived. The tick
 * getters go through toTicks, which bounds the value before the cast. The property table covers
 * what can be reached by key, allCoderKeys the smaller set that is archived, and initWithCoder
 * checks those times once the base has run.
 */
#include "AppExtention/Convert/Clip/MovieTrimItem.h"

#include "AppExtention/ArchivedValues.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyValueTable.h>
#include <archive/KeyedUnarchiver.h>
#include <core/LMFFTypes.h>

static const bool registered = Platform::ClassRegistry::add<MovieTrimItem>(
    QStringLiteral("MovieTrimItem"), QStringLiteral("CodingBase"));

namespace {

// Truncated toward zero; a time beyond any clip (or not a number) is held at the limit, so
// the conversion is always defined.
int64_t toTicks(double seconds)
{
    // Written as a negation so that NaN, which fails every comparison, enters here too; `seconds <
    // 0` is then false and the result is 0.
    if (!(seconds > -ArchivedValues::maxMediaSeconds))
        return seconds < 0 ? -ArchivedValues::maxMediaTime : 0;
    if (seconds > ArchivedValues::maxMediaSeconds)
        return ArchivedValues::maxMediaTime;
    return int64_t(seconds * lm_default_time_base());
}

} // namespace

MovieTrimItem::MovieTrimItem() = default;

MovieTrimItem::~MovieTrimItem() = default;

int64_t MovieTrimItem::startTime() const
{
    return toTicks(start());
}

int64_t MovieTrimItem::stopTime() const
{
    // Truncates the sum, not the parts, so it can be one tick more than startTime() +
    // durationTime(): 0.6 and 0.6 microseconds give 0 and 0, but a stop of 1.
    return toTicks(stop());
}

int64_t MovieTrimItem::durationTime() const
{
    return toTicks(duration());
}

QString MovieTrimItem::description() const
{
    return QString::asprintf("%f %f", start(), duration());
}

const Platform::KeyValueTable &MovieTrimItem::keyValueTable() const
{
    using M = MovieTrimItem;
    // Built on the first call and shared by all ranges. The two base times can be set by key but
    // are absent from allCoderKeys.
    static const Platform::KeyValueTable table
        = Platform::KeyValueTable(&CodingBase::keyValueTable())
              .property<M>(QStringLiteral("start"), &M::start, &M::setStart)
              .property<M>(QStringLiteral("duration"), &M::duration, &M::setDuration)
              .property<M>(QStringLiteral("fadeIn"), &M::fadeIn, &M::setFadeIn)
              .property<M>(QStringLiteral("fadeOut"), &M::fadeOut, &M::setFadeOut)
              .property<M>(QStringLiteral("baseStartTime"), &M::baseStartTime, &M::setBaseStartTime)
              .property<M>(QStringLiteral("baseStopTime"), &M::baseStopTime, &M::setBaseStopTime);
    return table;
}

QStringList MovieTrimItem::allCoderKeys() const
{
    return { QStringLiteral("start"), QStringLiteral("duration"), QStringLiteral("fadeIn"),
        QStringLiteral("fadeOut") };
}

void MovieTrimItem::initWithCoder(Platform::KeyedUnarchiver &coder)
{
    CodingBase::initWithCoder(coder);
    // The checks read the fields through the getters, so they must follow the base call; the first
    // refused time ends the chain.
    if (!coder.failed()
        && ArchivedValues::checkMediaSeconds(coder, QStringLiteral("start"), start())
        && ArchivedValues::checkMediaSeconds(coder, QStringLiteral("duration"), duration())
        && ArchivedValues::checkMediaSeconds(coder, QStringLiteral("fadeIn"), fadeIn()))
        ArchivedValues::checkMediaSeconds(coder, QStringLiteral("fadeOut"), fadeOut());
}
