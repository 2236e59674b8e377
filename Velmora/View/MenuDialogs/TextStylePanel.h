#pragma once

#include <QColor>
#include <QFont>
#include <QGradient>
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class EffectTextImage;
class QCheckBox;
class QColorDialog;
class QComboBox;
class QFontComboBox;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QUndoStack;

// The text style panel of the title and text dialog and of the button dialog: the string,
// font and size, the letter fill (colour, gradient or picture), the outline and the backdrop
// of one EffectTextImage. Every style change goes through one of the undoable setters below
// (recorded on undoStack()); each is shown at once through the text's resize (string and
// font) or a canvas redraw (the rest).
class TextStylePanel : public QWidget
{
public:
    explicit TextStylePanel(QWidget *parent = nullptr);
    ~TextStylePanel() override;

    // Loads the controls from the text; null leaves them as they are and setters act on
    // nothing.
    void updateTextMediaAttributes(std::shared_ptr<EffectTextImage> text);
    std::shared_ptr<EffectTextImage> textView() const { return m_text; }
    QUndoStack *undoStack() const { return m_undo; }

    // The undoable setters, each on the panel's text.
    void setFont(const QFont &font);
    void setTextFillType(uint64_t type);
    void setTextColor(const QColor &colour);
    void setTextGradient(const QGradientStops &stops);
    void setTextImage(const QImage &image);
    void setOutlineWidth(double width);
    void setOutlineColor(const QColor &colour);
    void setHasOutline(bool on);
    void setBackgroundType(uint64_t type);
    void setBackgroundColor(const QColor &colour);
    void setBackgroundImage(const QImage &image);
    void setBackFilletValue(double fraction);
    void setString(const QString &text);

    QPlainTextEdit *textStringField() const { return m_textField; }
    QFontComboBox *fontButton() const { return m_fontButton; }
    QSlider *sizeSlider() const { return m_sizeSlider; }
    QComboBox *fillCategory() const { return m_fillCategory; }
    QCheckBox *outlineCheckBox() const { return m_outlineBox; }
    QSlider *outlineSlider() const { return m_outlineSlider; }
    QCheckBox *backdropCheckBox() const { return m_backdropBox; }
    QComboBox *backdropCategory() const { return m_backdropCategory; }
    QSlider *backFilletSlider() const { return m_filletSlider; }
    QColorDialog *fillColorPanel() const { return m_fillColorPanel; }

private:
    // Pushes one undoable change of the text: apply(new) now, apply(old) on undo; then the
    // text's item is resized (resize) or the canvas redrawn.
    template <class Value, class Getter, class Setter>
    void record(const QString &name, Getter get, Setter set, const Value &value, bool resize);
    void showFillControls(int type);
    void fillCategoryChangeAction(int index);
    void checkOutlineAction(bool on);
    void checkBackdropAction(bool on);
    void backdropCategoryChangeAction(int index);
    void chooseImage(bool backdrop);
    QFont chosenFont() const;

    std::shared_ptr<EffectTextImage> m_text;
    QUndoStack *m_undo;
    bool m_loading = false;
    QColor m_outlineColor = Qt::black;
    QColor m_fillColor = Qt::white;
    QColor m_gradientStart = Qt::red;
    QColor m_gradientEnd = Qt::blue;
    QColor m_backdropColor = Qt::black;

    QPlainTextEdit *m_textField = nullptr;
    QFontComboBox *m_fontButton = nullptr;
    QSlider *m_sizeSlider = nullptr;
    QComboBox *m_fillCategory = nullptr;
    QPushButton *m_fillColorWell = nullptr;
    QPushButton *m_gradientStartWell = nullptr;
    QPushButton *m_gradientEndWell = nullptr;
    QPushButton *m_fillChooseImage = nullptr;
    QCheckBox *m_outlineBox = nullptr;
    QSlider *m_outlineSlider = nullptr;
    QPushButton *m_outlineColorWell = nullptr;
    QCheckBox *m_backdropBox = nullptr;
    QComboBox *m_backdropCategory = nullptr;
    QPushButton *m_backdropColorWell = nullptr;
    QPushButton *m_backdropChooseImage = nullptr;
    QSlider *m_filletSlider = nullptr;
    QColorDialog *m_fillColorPanel = nullptr;
};
