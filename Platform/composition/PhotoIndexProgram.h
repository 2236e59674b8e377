#pragma once

#include "composition/CompositionProgram.h"

namespace Platform {

// Which photos a slideshow template needs soon: every photo its main composition (a
// "PhotoSequence" of the same time line) draws from "Time" to "Lookahead" seconds later,
// at least one second, since the frame engine refreshes its photos about once a second.
class PhotoIndexProgram : public CompositionProgram
{
public:
    static std::shared_ptr<const CompositionProgram> make(
        const ValueMap &parameters, QString *error);

    QStringList inputKeys() const override;
    QStringList outputKeys() const override;
    void render(CompositionCanvas &canvas, double time, const QVariantMap &inputs,
        QVariantMap &outputs) const override;

private:
    explicit PhotoIndexProgram(const ValueMap &parameters);

    PhotoTimeline m_timeline;
    double m_lookahead;
};

} // namespace Platform
