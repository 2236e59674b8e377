#pragma once

#include <QColor>
#include <QFont>
#include <QGradient>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class ColorWellButton;
class DVDPageItem;
class DVDResource;
class EffectTextImage;
class MenuEditViewController;
class PictureWell;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QUndoStack;

// The text style panel: the string, font and size, the letter fill (colour, gradient or
// picture), the outline and the backdrop with its rounded corners of the selected item's
// text (its textSource). Every style change goes through one of thirteen undoable setters
// on the owning dialog's undo stack and reaches the text at once; the canvas is redrawn
// (string and font changes refit the item to its text first). The title dialog also offers
// applying the style to every text title or static text of the disc.
//
// The panel does not own the item, the text or the undo stack; the dialog that shows it
// does (the stack) or the page does (item and text). GUI thread only.
class TextStylePanel : public QWidget
{
    Q_OBJECT
public:
    enum class Mode {
        TitleDialog, // the string is not recorded for undo; apply-to-all buttons
        ButtonDialog, // the string is recorded for undo; no apply-to-all
    };
    // The alert of an apply-to-all: the message; onApply runs when "Apply to all" is chosen.
    using AlertPresenter = std::function<void(
        QWidget *parent, const QString &message, std::function<void()> onApply)>;

    TextStylePanel(Mode mode, QUndoStack *undoStack, QWidget *parent = nullptr);
    ~TextStylePanel() override;

    // The editor whose canvas is redrawn; non-owning, may be null (the registered editor is
    // asked then).
    void setHost(MenuEditViewController *host) { m_host = host; }
    // The disc whose pages apply-to-all walks; null for the open project's.
    void setDisc(std::shared_ptr<DVDResource> dvd) { m_dvd = std::move(dvd); }
    void setAlertPresenter(AlertPresenter presenter) { m_alertPresenter = std::move(presenter); }

    // Loads the panel from the item when it is a text item; keeps the item for the actions
    // and remembers the words it was loaded with.
    void updateTextMediaAttributes(const std::shared_ptr<DVDPageItem> &item);
    // The window closes: a text emptied in it takes back the words it was loaded with (an
    // item of no words would be an invisible point on the menu), refit and with the item bar
    // beside it. Returns whether the words came back.
    bool refuseEmptyText();
    // The item's text, or null.
    std::shared_ptr<EffectTextImage> textView() const;
    std::shared_ptr<DVDPageItem> item() const { return m_item; }

    // --- the thirteen undoable setters: record the text's current value, then store ---
    void textViewFont(const std::shared_ptr<EffectTextImage> &text, const QFont &font);
    void textViewTextFillType(const std::shared_ptr<EffectTextImage> &text, uint64_t type);
    void textViewTextColor(const std::shared_ptr<EffectTextImage> &text, const QColor &color);
    void textViewTextGradient(
        const std::shared_ptr<EffectTextImage> &text, const QGradientStops &gradient);
    void textViewTextImage(const std::shared_ptr<EffectTextImage> &text, const QImage &image);
    void textViewOutlineWidth(const std::shared_ptr<EffectTextImage> &text, double width);
    void textViewOutlineColor(const std::shared_ptr<EffectTextImage> &text, const QColor &color);
    void textViewHasOutline(const std::shared_ptr<EffectTextImage> &text, bool outline);
    void textViewBackgroundType(const std::shared_ptr<EffectTextImage> &text, uint64_t type);
    void textViewBackgroundColor(const std::shared_ptr<EffectTextImage> &text, const QColor &color);
    void textViewBackgroundImage(const std::shared_ptr<EffectTextImage> &text, const QImage &image);
    void textViewBackFilletValue(const std::shared_ptr<EffectTextImage> &text, double radius);
    void textViewString(const std::shared_ptr<EffectTextImage> &text, const QString &string);

    // --- actions of the controls ---
    // The field's string: in the title dialog stored without undo, in the button dialog
    // through textViewString; either way the item is refit to its text.
    void setTextViewString(const QString &string);
    void fontSelectAction();
    void sizeSelectAction();
    void fillCategoryChangeAction();
    void changeFillColorAction();
    void fillGradientColorAction();
    void checkOutlineAction();
    void changeOutlineWidthAction();
    void changeOutlineColorAction();
    void checkBackdropAction();
    void backdropCategoryChangeAction();
    void backdropColorChangeAction();
    void backFilletSliderAction();
    // The picture wells' bindings: a dropped picture normalised as PNG, with fill (or
    // backdrop) type 2, both undoable.
    void setTextImage(const QImage &image);
    void setTextBackgroundImage(const QImage &image);
    // The chooser's OK: the file read as PNG (empty when unreadable) into the well and the
    // text; the type is not changed.
    void takeFillImageFile(const QString &path);
    void takeBackdropImageFile(const QString &path);
    // Ask, then give every text title (static text) of the disc the selected item's style.
    void applyTextTitleEditToAllTextTitle();
    void applyStaticTextEditToAllAction();
    // Without asking: for every page of the disc, every item of that type (the source
    // included) takes the source text's fill, colours, gradient, pictures, font, outline and
    // backdrop (shared values) and the source item's shadow, and is refit to its text. The
    // strings stay. Not recorded for undo.
    static void applyTextSettingToAll(
        const DVDResource &dvd, const DVDPageItem &source, int64_t itemType);

    // --- controls, for the dialogs and tests ---
    QPlainTextEdit *textStringField() const { return m_textField; }
    QComboBox *fontButton() const { return m_fontButton; }
    QSlider *sizeSlider() const { return m_sizeSlider; }
    QComboBox *fillCategory() const { return m_fillCategory; }
    ColorWellButton *fillColorWell() const { return m_fillColorWell; }
    ColorWellButton *fillGradientStartColorWell() const { return m_gradientStartWell; }
    ColorWellButton *fillGradientEndColorWell() const { return m_gradientEndWell; }
    PictureWell *fillImageView() const { return m_fillImageView; }
    QPushButton *fillChooseImageButton() const { return m_fillChooseButton; }
    QCheckBox *outlineCheckBox() const { return m_outlineCheckBox; }
    QSlider *outlineSlider() const { return m_outlineSlider; }
    ColorWellButton *outlineColorWell() const { return m_outlineColorWell; }
    QCheckBox *backdropCheckBox() const { return m_backdropCheckBox; }
    QComboBox *backdropCategory() const { return m_backdropCategory; }
    ColorWellButton *backdropColorWell() const { return m_backdropColorWell; }
    PictureWell *backdropImageView() const { return m_backdropImageView; }
    QPushButton *backdropChooseButton() const { return m_backdropChooseButton; }
    QSlider *backFilletSlider() const { return m_backFilletSlider; }
    QPushButton *applyToAllTextTitlesButton() const { return m_applyTitlesButton; }
    QPushButton *applyToAllStaticTextsButton() const { return m_applyStaticButton; }

    float fontSizeSliderValue() const;
    float outlineSliderValue() const;
    float backFilletSliderValue() const;

private:
    void buildControls();
    // The controls show the item's text (after an undo or redo, or a load).
    void loadControls();
    void beginMacro(const QString &name);
    void endMacro();
    void fillFontList();
    void showFillControls(int type);
    void showBackdropControls(bool image);
    void enableBackdropControls(bool on);
    void enableOutlineControls(bool on);
    void openFontPanel();
    void chooseImageFile(bool backdrop);
    void askApplyToAll(const QString &message, int64_t itemType);
    QGradientStops wellGradient() const;
    void push(const QString &name, const std::shared_ptr<EffectTextImage> &text,
        std::function<void()> undo, std::function<void()> redo, bool refit);
    void afterChange(const std::shared_ptr<EffectTextImage> &text, bool refit);

    Mode m_mode;
    QUndoStack *m_undoStack;
    MenuEditViewController *m_host = nullptr;
    std::shared_ptr<DVDResource> m_dvd;
    std::shared_ptr<DVDPageItem> m_item;
    AlertPresenter m_alertPresenter;
    bool m_loading = false;
    // The panel is recording a change: the stack's index moves without an undo.
    bool m_recording = false;
    QString m_loadedWords;

    QPlainTextEdit *m_textField = nullptr;
    QComboBox *m_fontButton = nullptr;
    QSlider *m_sizeSlider = nullptr;
    QPushButton *m_fontPanelButton = nullptr;
    QComboBox *m_fillCategory = nullptr;
    ColorWellButton *m_fillColorWell = nullptr;
    QLabel *m_startColorLabel = nullptr;
    QLabel *m_endColorLabel = nullptr;
    ColorWellButton *m_gradientStartWell = nullptr;
    ColorWellButton *m_gradientEndWell = nullptr;
    PictureWell *m_fillImageView = nullptr;
    QPushButton *m_fillChooseButton = nullptr;
    QCheckBox *m_outlineCheckBox = nullptr;
    QSlider *m_outlineSlider = nullptr;
    ColorWellButton *m_outlineColorWell = nullptr;
    QCheckBox *m_backdropCheckBox = nullptr;
    QComboBox *m_backdropCategory = nullptr;
    ColorWellButton *m_backdropColorWell = nullptr;
    PictureWell *m_backdropImageView = nullptr;
    QPushButton *m_backdropChooseButton = nullptr;
    QSlider *m_backFilletSlider = nullptr;
    QPushButton *m_applyTitlesButton = nullptr;
    QPushButton *m_applyStaticButton = nullptr;
};
