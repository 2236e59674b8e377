#pragma once

#include "composition/CompositionProgram.h"
#include "composition/PictureTransition.h"

namespace Platform {

// The frames of a slideshow template: the photos one after another along the time line,
// each passing into the next by the template's transition, on its background. Photos are
// scaled to cover the frame (times "PhotoScale"), centred, and with "PanZoom" each moves
// slowly over the whole time it is seen, zooming in or out and panning as its index picks.
// With a "Border", each photo is a card: only the part of its picture the entry's
// "PhotoRect" names (y-up pixels from the picture's lower left), fitted into the frame.
class PhotoSequenceProgram : public CompositionProgram
{
public:
    enum class Motion { None, PanZoom };

    static std::shared_ptr<const CompositionProgram> make(
        const ValueMap &parameters, QString *error);

    QStringList inputKeys() const override;
    void render(CompositionCanvas &canvas, double time, const QVariantMap &inputs,
        QVariantMap &outputs) const override;
    // The moment of the time line a frame shows, of what the drawing uses: a photo held
    // without motion is one key from the end of one transition to the start of the next.
    std::optional<FrameKey> frameKey(double time, const QVariantMap &inputs) const override;

private:
    PhotoSequenceProgram(const ValueMap &parameters, PictureTransition::Kind transition);
    FramedPicture picture(const CompositionCanvas &canvas, const QVariantList &images, int index,
        double motion) const;

    PhotoTimeline m_timeline;
    PictureTransition::Kind m_transition;
    double m_softness;
    Motion m_motion;
    double m_motionZoom;
    double m_photoScale;
    double m_border;
    CompositionPixel m_cardColour;
    CompositionPixel m_backgroundBottom;
    CompositionPixel m_backgroundTop;
};

} // namespace Platform
