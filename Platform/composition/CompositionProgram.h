#pragma once

#include "archive/Value.h"
#include "composition/CompositionCanvas.h"
#include "composition/PhotoTimeline.h"
#include "composition/PictureTransition.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

namespace Platform {

// What a composition file names: a drawing program and its parameters. A program is made
// once per loaded composition and never changes afterwards, so the renderers of one
// composition share it across threads; everything a frame needs comes in through render.
//
// Programs ("Program" in a composition file):
// - "PhotoSequence": a slideshow template's frames. Inputs "Time" (template seconds),
//   "Images" (a list of dictionaries holding the photo under "Image"; an entry may be empty)
//   and "BackgroundImage". Parameters: the time line ("PhotoDuration", "FirstRatio",
//   "LastRatio", "TransitionDuration" in seconds), "Transition" (a PictureTransition kind),
//   "Softness", "Motion" ("None" or "PanZoom") with "MotionZoom", "PhotoScale" (1 fills the
//   frame), "Border" (the card around a photo, as a fraction of the frame height) with
//   "CardColour", and the background gradient "BackgroundBottom", "BackgroundTop".
// - "PhotoIndex": the photos a "PhotoSequence" of the same time line draws from "Time" to
//   "Lookahead" seconds later, for "Count" photos; output "Indexs", a dictionary whose values
//   are the photo indexes (empty without photos). The last photo is named past the end.
// - "Transition": one picture passing into another. Inputs "Image1", "Image2",
//   "BackgroundImage" (black when empty) and "InputTime" (0 to 1, limited); parameters
//   "Transition" and "Softness". Pictures are fitted into the frame keeping their shape.
// Colours are "#rrggbb" strings.
class CompositionProgram
{
public:
    virtual ~CompositionProgram();

    virtual QStringList inputKeys() const = 0;
    virtual QStringList outputKeys() const;
    // Draws the frame of the inputs at the renderer time (seconds) on the canvas and sets
    // the outputs. Programs that give no picture leave the canvas alone.
    virtual void render(CompositionCanvas &canvas, double time, const QVariantMap &inputs,
        QVariantMap &outputs) const = 0;
    // What the frame at the renderer time takes from the time and the "Time" input
    // (timeInput): two frames with equal keys and the same other inputs draw the same canvas
    // and outputs. Nothing (the default) when the program cannot tell; every such frame is
    // drawn.
    using FrameKey = std::vector<double>;
    virtual std::optional<FrameKey> frameKey(double time, const QVariantMap &inputs) const;
    static const QString &timeInput();

    // The program of that name with the parameters; null, with the reason in *error, for
    // an unknown name or parameters it cannot take.
    static std::shared_ptr<const CompositionProgram> make(
        const QString &name, const ValueMap &parameters, QString *error = nullptr);
    static QStringList programNames();

protected:
    static double number(const ValueMap &parameters, const QString &key, double fallback);
    static QString string(const ValueMap &parameters, const QString &key, const QString &fallback);
    // A "#rrggbb" colour; fallback for anything else.
    static CompositionPixel colour(
        const ValueMap &parameters, const QString &key, CompositionPixel fallback);
    static PhotoTimeline timeline(const ValueMap &parameters);
    // The kind named by "Transition"; nothing, with the reason in *error, for another name.
    static std::optional<PictureTransition::Kind> transitionOf(
        const ValueMap &parameters, QString *error);
    // A number input; 0 when it is missing or not a number.
    static double numberInput(const QVariantMap &inputs, const QString &key);
};

} // namespace Platform
