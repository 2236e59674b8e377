#pragma once

#include "composition/CompositionCanvas.h"

#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

namespace Platform {

// A picture as a frame shows it: the texture stretched over rect (y-up canvas pixels), on a
// card of colour cardColour reaching border pixels beyond rect when border is above 0. A null
// texture shows only its card, or nothing.
struct FramedPicture
{
    CompositionTexture texture;
    QRectF rect;
    double border = 0;
    CompositionPixel cardColour = 0;
};

// The ways one picture passes into the next, shared by the slideshow templates and the
// transitions between menu pictures. Each is drawn over what the canvas already holds (the
// background, which shows wherever neither picture covers), and each is exact at its ends:
// at progress 0 the canvas gets exactly what drawing the first picture alone gives, at 1
// exactly what drawing the second alone gives.
class PictureTransition
{
public:
    enum class Kind {
        Dissolve, // the first picture fades into the second
        Push, // the second pushes in from the right, the first leaving to the left
        WipeRight, // a soft edge sweeps from left to right, the second picture behind it
        WipeDown, // the same from top to bottom
        CircleOpen, // the second picture in a soft circle growing from the centre
        CircleClose, // the first picture in a soft circle shrinking to the centre
        ZoomDissolve, // the first picture zooms in as it fades into the second
        ZoomThrough, // the first flies towards the viewer and fades, the second comes from afar
        Cube, // the pictures on two faces of a turning cube, the second coming from the right
        Flip, // the picture is a card turned over about its upright axis, the second on its back
    };

    // The kind of a composition's name for it ("Dissolve", "Push", "WipeRight", ...).
    static std::optional<Kind> kindNamed(const QString &name);
    static QStringList kindNames();

    // Draws the passage at progress 0..1 (limited); softness is the width of the soft edge
    // of wipes and circles as a fraction of the frame's width (wipes across), height (wipes
    // down) or half diagonal (circles).
    static void draw(Kind kind, CompositionCanvas &canvas, const FramedPicture &first,
        const FramedPicture &second, double progress, double softness);
    // One picture on its card.
    static void drawPicture(CompositionCanvas &canvas, const FramedPicture &picture,
        double opacity = 1, double shade = 1);

    // Slow at both ends: 0, 1/2 and 1 stay where they are.
    static double eased(double progress);
};

} // namespace Platform
