#pragma once

#include "composition/CompositionProgram.h"
#include "composition/PictureTransition.h"

namespace Platform {

// One picture passing into another by progress "InputTime": both fitted into the frame
// keeping their shape and centred, on the background picture or black.
class TransitionProgram : public CompositionProgram
{
public:
    static std::shared_ptr<const CompositionProgram> make(
        const ValueMap &parameters, QString *error);

    QStringList inputKeys() const override;
    void render(CompositionCanvas &canvas, double time, const QVariantMap &inputs,
        QVariantMap &outputs) const override;

private:
    TransitionProgram(PictureTransition::Kind transition, double softness);

    PictureTransition::Kind m_transition;
    double m_softness;
};

} // namespace Platform
