#pragma once

#include <core/CodingBase.h>
#include <threads/Guarded.h>

#include <QColor>
#include <QFont>
#include <QGradient>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

// The words and the style of one menu text: a static text, a title shown as text or a
// navigation button shown as text. The menu item that shows it (media, a non-owning link)
// asks for textSourceImage whenever it needs its picture: nothing is cached, every call lays
// the text out and renders it again. The menu dialogs change the fields in place.
//
// Text is laid out at 72 dpi, so a point of textFont is a pixel of the picture.
//
// Threads: every field is atomic or guarded, so the production thread may render a text
// while the main thread changes it; a picture is made from one reading of each field.
class EffectTextImage : public CodingBase
{
public:
    // EffectTextBackgroundType; any other value draws no backdrop.
    enum BackgroundType : uint64_t {
        BackgroundNone = 0,
        BackgroundColor = 1, // backgroundColor
        BackgroundImage = 2, // backgroundImage, stretched over the text
    };
    // EffectTextFillType; any other value fills the letters with textColor.
    enum FillType : uint64_t {
        FillColor = 0, // textColor
        FillGradient = 1, // textGradient, its first colour at the top
        FillImage = 2, // textImage, stretched over the text
    };
    // No text a project holds is longer; a project file asking for more is refused.
    static constexpr qsizetype maxTextLength = 10000;

    // "Text Here" in white, the default font at 60 points, no backdrop, no outline.
    EffectTextImage();
    ~EffectTextImage() override;

    struct AttributedString
    {
        QString string;
        QFont font;
    };
    // textString (or an empty string) with textFont.
    AttributedString attributedString() const;
    // The laid-out size of attributedString, each side at least 1 and at most the largest
    // menu canvas: lines and letters past it are neither laid out nor drawn.
    QSizeF size() const;
    // A new picture of size() (rounded, each side at most the largest menu canvas): the
    // rounded backdrop, the filled letters and the outline, bottom to top.
    QImage textSourceImage() const;
    // Draws the text with its lower-left corner at (0, 0) of the current graphics context:
    // the letters in textColor, or for the outline pass in textOutlineColor, stroked with
    // outlineStrokeWidth (filled when it is 0). Nothing without a current context, and the
    // outline pass draws nothing without an outline colour.
    void drawTextStringImage(bool outline) const;
    // The stroke width of the outline as a percentage of the point size:
    // outlineWidth x pointSize x 0.01 x 0.1, computed in double, kept as float.
    float outlineStrokeWidth() const;
    // The backdrop's corner radius: the shorter side of size() x backgroundRadius x 0.5, in
    // single precision.
    float backgroundCornerRadius() const;
    // Gives the text's item (the argument's media) a frame of the text's size, centred where
    // the frame was, and asks the menu editor to redraw. The dialogs pass the text itself.
    void updaeDVDPageItemFrameWhenSizeChanged(const EffectTextImage &text) const;

    uint64_t backgroundType() const { return m_backgroundType; }
    void setBackgroundType(uint64_t type) { m_backgroundType = type; }
    QImage backgroundImage() const { return m_backgroundImage.get(); }
    void setBackgroundImage(const QImage &image) { m_backgroundImage.set(image); }
    QColor backgroundColor() const { return m_backgroundColor.get(); }
    void setBackgroundColor(const QColor &color) { m_backgroundColor.set(color); }
    // A fraction: 0 square corners, 1 half the shorter side.
    double backgroundRadius() const { return m_backgroundRadius; }
    void setBackgroundRadius(double radius) { m_backgroundRadius = float(radius); }
    QFont textFont() const { return m_textFont.get(); }
    // Held at the largest size a project keeps.
    void setTextFont(const QFont &font);
    QString textString() const { return m_textString.get(); }
    // Cut at maxTextLength characters, the longest text a project keeps.
    void setTextString(const QString &text);
    // Kept for the dialogs; drawing does not use it.
    uint64_t alignment() const { return m_alignment; }
    void setAlignment(uint64_t alignment) { m_alignment = alignment; }
    uint64_t textFillType() const { return m_textFillType; }
    void setTextFillType(uint64_t type) { m_textFillType = type; }
    QImage textImage() const { return m_textImage.get(); }
    void setTextImage(const QImage &image) { m_textImage.set(image); }
    // Empty for none.
    QGradientStops textGradient() const { return m_textGradient.get(); }
    void setTextGradient(const QGradientStops &stops) { m_textGradient.set(stops); }
    QColor textColor() const { return m_textColor.get(); }
    void setTextColor(const QColor &color) { m_textColor.set(color); }
    // Invalid for none.
    QColor textOutlineColor() const { return m_textOutlineColor.get(); }
    void setTextOutlineColor(const QColor &color) { m_textOutlineColor.set(color); }
    bool hasOutline() const { return m_hasOutline; }
    void setHasOutline(bool v) { m_hasOutline = v; }
    // Scaled by the point size when drawn (outlineStrokeWidth).
    double outlineWidth() const { return m_outlineWidth; }
    // Held within -maxOutlineWidth..maxOutlineWidth (the slider's range, either sign); not
    // a number gives 0.
    static constexpr double maxOutlineWidth = 100;
    void setOutlineWidth(double width);
    // The menu item showing the text; non-owning. An object that is no TextSourceHolder is
    // refused by the archive.
    Platform::ObjectPtr media() const { return m_media.get().lock(); }
    void setMedia(const Platform::ObjectPtr &item) { m_media.set(item); }

    const Platform::KeyValueTable &keyValueTable() const override;
    // "backgroundType", "backgroundImage", "backgroundColor", "backgroundRadius", "textFont",
    // "textString", "alignment", "textFillType", "textImage", "textGradient", "textColor",
    // "textOutlineColor", "hasOutline", "outlineWidth", "media".
    QStringList allCoderKeys() const override;
    // Refuses a text longer than maxTextLength.
    void initWithCoder(Platform::KeyedUnarchiver &coder) override;

private:
    std::atomic<uint64_t> m_backgroundType { BackgroundNone };
    Platform::Guarded<QImage> m_backgroundImage;
    Platform::Guarded<QColor> m_backgroundColor { QColor(Qt::red) };
    std::atomic<float> m_backgroundRadius { 0 };
    Platform::Guarded<QFont> m_textFont;
    Platform::Guarded<QString> m_textString { QStringLiteral("Text Here") };
    std::atomic<uint64_t> m_alignment { 0 };
    std::atomic<uint64_t> m_textFillType { FillColor };
    Platform::Guarded<QImage> m_textImage;
    Platform::Guarded<QGradientStops> m_textGradient;
    Platform::Guarded<QColor> m_textColor { QColor(Qt::white) };
    Platform::Guarded<QColor> m_textOutlineColor;
    std::atomic<bool> m_hasOutline { false };
    std::atomic<float> m_outlineWidth { 0 };
    Platform::Guarded<std::weak_ptr<Platform::Object>> m_media;
};
