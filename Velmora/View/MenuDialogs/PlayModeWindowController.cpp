/*
 * Builds the play mode dialog in code and keeps its controls, the disc and the highlight sample in
 * step. showForDVD loads the disc into the controls with m_loading set, so the change handlers do
 * not write back. After that, a user's change goes straight to the disc; highlight changes pass
 * through writeHighlight, which also repaints the wells and shows the sample for a while. Each
 * highlight colour is held as an opaque colour plus a separate alpha, split on loading and joined
 * on writing. There is no cancel step: closing only hides the colour panels and marks the document
 * edited.
 */
#include "View/MenuDialogs/PlayModeWindowController.h"

#include "AppExtention/ColorExtention.h"
#include "AppExtention/Convert/DVDCapacity.h"
#include "AppExtention/Convert/DVDPage.h"
#include "AppExtention/Convert/DVDResource.h"
#include "AppExtention/Float2IntegerTransformer.h"
#include "AppExtention/IntToStringTransformer.h"
#include "AppExtention/ValueTransformer.h"
#include "AppExtention/ViewExtention.h"
#include "AppTheme/AccessiblePurpose.h"
#include "View/MenuDialogs/ChooseBorderPreviewView.h"
#include "View/MenuDialogs/MenuDialogControls.h"
#include "View/MenuDialogs/MenuDialogFollowUps.h"
#include "View/MenuDialogs/PlayModeBgView.h"
#include "View/MenuDialogs/PlayModeBottomBackView.h"
#include "View/MenuDialogs/PlayModeMiddleBackView.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int sampleSeconds = 2000; // milliseconds the sample stays after a change

QLabel *valueLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAccessibleName(name);
    // Room for the widest percentage is reserved, so the slider beside the label keeps its length
    // as the digits change.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("100%")));
    return label;
}

// The ring width slider's position of a width, in whole points.
int widthPosition(double width)
{
    return ValueTransformer::intValue(Float2IntegerTransformer().transformedValue(width));
}

// A duration entry's title: the whole seconds and their unit.
QString durationTitle(int seconds)
{
    return IntToStringTransformer().transformedValue(seconds).toString() + QStringLiteral(" s");
}

QColorDialog *colourPanel(const QString &title, QWidget *parent)
{
    auto *panel = new QColorDialog(parent);
    panel->setWindowTitle(title);
    panel->setOption(QColorDialog::DontUseNativeDialog);
    // No buttons are needed because the panel's choice is applied live through
    // currentColorChanged.
    panel->setOption(QColorDialog::NoButtons);
    return panel;
}

// The colour's red, green and blue at alpha 1, and its alpha.
std::pair<QColor, double> splitAlpha(const QColor &stored, const QColor &fallback)
{
    // A stored colour that does not convert to RGB is replaced by the fallback, alpha included.
    // Red at alpha 0.4 comes back as opaque red and about 0.4.
    const QColor rgb = ColorExtention::convertToRGBColor(stored).value_or(fallback);
    QColor opaque = rgb;
    opaque.setAlphaF(1.0f);
    return { opaque, rgb.alphaF() };
}

QColor joined(const QColor &opaque, double alpha)
{
    // The reverse of splitAlpha. The alpha is clamped to QColor's valid range first, so 1.2 is
    // written as 1.0.
    QColor colour = opaque.toRgb();
    colour.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return colour;
}

} // namespace

PlayModeWindowController::PlayModeWindowController(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Play Mode"));
    setAccessibleName(windowTitle());
    QPalette dark = palette();
    // White text keeps the labels readable on the dark grey bands.
    dark.setColor(QPalette::WindowText, Qt::white);
    setPalette(dark);

    auto *top = new PlayModeBgView(this);
    auto *middle = new PlayModeMiddleBackView(this);
    auto *bottom = new PlayModeBottomBackView(this);
    m_showPlayButton = new QCheckBox(QStringLiteral("Show play button on menu"), top);
    m_autoPlay = new QCheckBox(QStringLiteral("Auto-play first title when inserted"), top);
    m_playByTurn = new QCheckBox(QStringLiteral("Play titles one after another"), top);
    m_loopVideo = new QCheckBox(QStringLiteral("Loop video"), top);
    m_loopSecPopButton = new QComboBox(top);
    AccessiblePurpose::nameComboBox(m_loopSecPopButton, QStringLiteral("Menu duration"));
    initSecPopBtn();

    m_borderColorWell = new QPushButton(middle);
    m_borderColorWell->setAccessibleName(QStringLiteral("Ring colour"));
    m_borderAlphaSlider
        = MenuDialogControls::namedSlider(QStringLiteral("Ring opacity"), 0, 100, middle);
    m_borderWidthSlider
        = MenuDialogControls::namedSlider(QStringLiteral("Ring width"), 0, 40, middle);
    m_fillColorWell = new QPushButton(middle);
    m_fillColorWell->setAccessibleName(QStringLiteral("Fill colour"));
    m_fillAlphaSlider
        = MenuDialogControls::namedSlider(QStringLiteral("Fill opacity"), 0, 100, middle);
    m_borderAlphaLabel = valueLabel(QStringLiteral("Ring opacity value"), middle);
    m_borderWidthLabel = valueLabel(QStringLiteral("Ring width value"), middle);
    m_fillAlphaLabel = valueLabel(QStringLiteral("Fill opacity value"), middle);
    m_borderColorPanel = colourPanel(QStringLiteral("Ring Colour"), this);
    m_fillColorPanel = colourPanel(QStringLiteral("Fill Colour"), this);
    m_previewView = new ChooseBorderPreviewView(middle);
    m_done = new QPushButton(QStringLiteral("Done"), bottom);

    auto *options = new QVBoxLayout(top);
    for (QCheckBox *box : { m_showPlayButton, m_autoPlay, m_playByTurn, m_loopVideo })
        options->addWidget(box);
    auto *durationRow = new QFormLayout;
    durationRow->addRow(QStringLiteral("Menu duration:"), m_loopSecPopButton);
    options->addLayout(durationRow);
    const auto sliderRow = [](QSlider *slider, QLabel *label) {
        auto *row = new QHBoxLayout;
        row->addWidget(slider, 1);
        row->addWidget(label);
        return row;
    };
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Ring colour:"), m_borderColorWell);
    form->addRow(
        QStringLiteral("Ring opacity:"), sliderRow(m_borderAlphaSlider, m_borderAlphaLabel));
    form->addRow(QStringLiteral("Ring width:"), sliderRow(m_borderWidthSlider, m_borderWidthLabel));
    form->addRow(QStringLiteral("Fill colour:"), m_fillColorWell);
    form->addRow(QStringLiteral("Fill opacity:"), sliderRow(m_fillAlphaSlider, m_fillAlphaLabel));
    auto *highlight = new QVBoxLayout(middle);
    highlight->addLayout(form);
    highlight->addWidget(m_previewView, 1);
    auto *buttons = new QHBoxLayout(bottom);
    buttons->addStretch();
    buttons->addWidget(m_done);
    auto *layout = new QVBoxLayout(this);
    // Without margins and spacing the three bands touch, so the dialog's own background does not
    // show between them.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    // Only the middle band stretches, and within it the sample view takes the extra height.
    layout->addWidget(middle, 1);
    layout->addWidget(bottom);
    ViewExtention::noDefaultButtons(this);

    connect(m_showPlayButton, &QCheckBox::toggled, this, [this](bool on) {
        // setChecked emits toggled too, so without the m_loading test opening the dialog would
        // write to the disc and run the handler.
        if (m_loading || !m_dvd)
            return;
        m_dvd->setShowPlayButton(on);
        // The handler runs at once after the disc has the new value, and it takes the place of the
        // edited mark here.
        if (m_showPlayButtonChanged)
            m_showPlayButtonChanged();
        else
            MenuDialogFollowUps::setDocumentEdited();
    });
    // This switch and the two below only write to the disc; the edited mark follows when the
    // dialog closes.
    connect(m_autoPlay, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading && m_dvd)
            m_dvd->setAutoPlayFirstTitle(on);
    });
    connect(m_playByTurn, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading && m_dvd)
            m_dvd->setPlayTitleSequence(on);
    });
    connect(m_loopVideo, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading && m_dvd)
            m_dvd->setLoopVideo(on);
    });
    // activated fires for a user's choice only, not for setCurrentIndex, so loading the popup does
    // not rewrite the page lengths.
    connect(m_loopSecPopButton, &QComboBox::activated, this, &PlayModeWindowController::secChanged);
    connect(m_borderColorWell, &QPushButton::clicked, this, [this] {
        // The panel starts from the colour in use, not from the one it last showed.
        m_borderColorPanel->setCurrentColor(m_borderColor);
        m_borderColorPanel->open();
    });
    connect(m_fillColorWell, &QPushButton::clicked, this, [this] {
        m_fillColorPanel->setCurrentColor(m_fillColor);
        m_fillColorPanel->open();
    });
    connect(m_borderColorPanel, &QColorDialog::currentColorChanged, this,
        &PlayModeWindowController::borderColorChanged);
    connect(m_fillColorPanel, &QColorDialog::currentColorChanged, this,
        &PlayModeWindowController::fillColorChanged);
    // Every way a slider moves (drag, arrow and Page keys, a click on its groove) changes
    // its value.
    connect(m_borderAlphaSlider, &QSlider::valueChanged, this, [this](int value) {
        // setValue emits valueChanged during loading. Letting it through would replace the stored
        // alpha with the slider's whole step and show the sample.
        if (m_loading)
            return;
        m_borderColorAlpha = MenuDialogControls::fractionOfPosition(value);
        writeHighlight();
    });
    connect(m_fillAlphaSlider, &QSlider::valueChanged, this, [this](int value) {
        if (m_loading)
            return;
        m_fillColorAlpha = MenuDialogControls::fractionOfPosition(value);
        writeHighlight();
    });
    connect(m_borderWidthSlider, &QSlider::valueChanged, this, [this](int value) {
        if (m_loading)
            return;
        // The inverse of the conversion in widthPosition, so slider and stored width use the same
        // scale.
        m_borderWidth = Float2IntegerTransformer().reverseTransformedValue(value).toDouble();
        writeHighlight();
    });
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    // Every way out (Done, Escape, the window's close button, a parent closing) ends here,
    // also while a colour panel has the focus.
    connect(this, &QDialog::finished, this, &PlayModeWindowController::windowDidClose);
    // Before a disc is loaded, the wells and labels show the members' defaults: blue, yellow and a
    // width of 20.
    refreshWells();
}

void PlayModeWindowController::initSecPopBtn()
{
    // Clearing and refilling move the current index; the blocker keeps listeners from seeing these
    // passing states.
    const QSignalBlocker block(m_loopSecPopButton);
    m_loopSecPopButton->clear();
    // The tag is the entry's number, not its seconds: n = 3 gives "15 s" with tag 3.
    for (int n = 1; n <= 12; ++n)
        m_loopSecPopButton->addItem(durationTitle(5 * n), n);
    // The separator takes an index of its own, 12, which puts the music entry at 13. Entries are
    // therefore looked up by tag or title, not by a computed index.
    m_loopSecPopButton->insertSeparator(m_loopSecPopButton->count());
    m_loopSecPopButton->addItem(QStringLiteral("Background Music Length"), backgroundMusicTag);
}

void PlayModeWindowController::showForDVD(std::shared_ptr<DVDResource> dvd, QWidget *parent)
{
    m_dvd = std::move(dvd);
    // A null disc is stored all the same, which turns off the handlers that need one, and the
    // dialog is not opened.
    if (!m_dvd)
        return;
    // Must stay set until the last control is loaded, and be cleared before the user can change
    // anything.
    m_loading = true;
    m_showPlayButton->setChecked(m_dvd->showPlayButton());
    m_autoPlay->setChecked(m_dvd->autoPlayFirstTitle());
    m_playByTurn->setChecked(m_dvd->playTitleSequence());
    m_loopVideo->setChecked(m_dvd->loopVideo());
    updateSecPopBtnSelect();
    // Blue and yellow stand in only when the stored colour cannot be converted.
    std::tie(m_borderColor, m_borderColorAlpha) = splitAlpha(m_dvd->borderColor(), Qt::blue);
    m_borderWidth = m_dvd->borderWidth();
    std::tie(m_fillColor, m_fillColorAlpha) = splitAlpha(m_dvd->fillColor(), Qt::yellow);
    m_borderAlphaSlider->setValue(MenuDialogControls::percentPosition(m_borderColorAlpha));
    m_fillAlphaSlider->setValue(MenuDialogControls::percentPosition(m_fillColorAlpha));
    m_borderWidthSlider->setValue(widthPosition(m_borderWidth));
    m_loading = false;
    // The handlers were skipped during loading, so the wells, labels and sample are brought up to
    // date here.
    refreshWells();
    // A sample still showing from an earlier change is hidden before the dialog opens.
    m_previewView->setIsChangingValue(false);

    if (parent && parent != parentWidget())
        setParent(parent, windowFlags() | Qt::Sheet);
    setWindowModality(Qt::WindowModal);
    open();
}

void PlayModeWindowController::updateSecPopBtnSelect()
{
    initSecPopBtn();
    const QSignalBlocker block(m_loopSecPopButton);
    // The music rule goes before any page length: while it is on, the length in seconds is not
    // looked at.
    if (m_dvd->useBackMusicLengthAsPageDuration()) {
        m_loopSecPopButton->setCurrentIndex(m_loopSecPopButton->findData(backgroundMusicTag));
        return;
    }
    // The length the pages were given, in whole seconds as "%.0f" rounds them; a length that
    // is none of the entries shows no entry.
    const double seconds = std::nearbyint(DVDCapacity::getCurrentDVDMenuDuration(*m_dvd));
    m_loopSecPopButton->setCurrentIndex(m_loopSecPopButton->findText(durationTitle(int(seconds))));
}

void PlayModeWindowController::secChanged(int index)
{
    if (!m_dvd || index < 0)
        return;
    // The flag is written before the pages are saved, since updateDvdMenuDuration is given only
    // the disc and not the popup's choice.
    m_dvd->setUseBackMusicLengthAsPageDuration(
        m_loopSecPopButton->itemData(index).toInt() == backgroundMusicTag);
    saveMenuDurationToPages();
}

void PlayModeWindowController::saveMenuDurationToPages()
{
    if (!m_dvd)
        return;
    // The music length is the disc's rule, which the one computation of every page's length
    // applies; a number is each page's own length, which that computation keeps.
    if (m_loopSecPopButton->currentData().toInt() != backgroundMusicTag) {
        // The seconds come from the title, as the tag holds the entry's number: "15 s" has to be
        // read as 15, while its tag is 3. This ties the title's format to the parsing, so the
        // number must stay in front.
        const double seconds
            = ValueTransformer::doubleValue(Platform::Value(m_loopSecPopButton->currentText()));
        for (const auto &page : m_dvd->pageArray())
            page->setMenuDuration(seconds);
    }
    // Runs for both kinds of choice, after the pages have their new lengths.
    MenuDialogFollowUps::updateDvdMenuDuration(*m_dvd);
}

void PlayModeWindowController::borderColorChanged(const QColor &colour)
{
    // An invalid colour is ignored, so the last good one stays on the disc and in the well.
    if (!colour.isValid())
        return;
    m_borderColor = colour.toRgb();
    // Opacity belongs to the slider. The panel's alpha is dropped, so choosing a new colour keeps
    // the opacity already set.
    m_borderColor.setAlphaF(1.0f);
    writeHighlight();
}

void PlayModeWindowController::fillColorChanged(const QColor &colour)
{
    if (!colour.isValid())
        return;
    m_fillColor = colour.toRgb();
    m_fillColor.setAlphaF(1.0f);
    writeHighlight();
}

void PlayModeWindowController::writeHighlight()
{
    // Writes all three highlight values whichever one changed. Without a disc, the wells and the
    // sample still follow the controls.
    if (m_dvd) {
        m_dvd->setBorderColor(joined(m_borderColor, m_borderColorAlpha));
        m_dvd->setBorderWidth(m_borderWidth);
        m_dvd->setFillColor(joined(m_fillColor, m_fillColorAlpha));
    }
    refreshWells();
    displayPreviewView();
}

void PlayModeWindowController::displayPreviewView()
{
    m_previewView->setIsChangingValue(true);
    // Each change schedules its own hiding: a later change does not postpone it.
    QTimer::singleShot(sampleSeconds, this, &PlayModeWindowController::closePreviewDisplay);
}

void PlayModeWindowController::closePreviewDisplay()
{
    m_previewView->setIsChangingValue(false);
}

void PlayModeWindowController::refreshWells()
{
    const auto paint = [](QPushButton *well, const QColor &colour) {
        // name() gives the colour as #rrggbb without alpha, so the well shows the pure colour and
        // its code.
        well->setText(colour.name());
        // The text colour follows the lightness: #000080 is about 0.25 and gets white text,
        // #ffff80 is about 0.75 and gets black.
        well->setStyleSheet(QStringLiteral("background-color: %1; color: %2;")
                                .arg(colour.name(), colour.lightnessF() > 0.5 ? "black" : "white"));
    };
    paint(m_borderColorWell, m_borderColor);
    paint(m_fillColorWell, m_fillColor);
    // Each slider's value label shows the position it stands at.
    const auto shown = [](int position, const char *unit) {
        return IntToStringTransformer().transformedValue(position).toString() + QLatin1String(unit);
    };
    // The labels are worked out from the stored values with the same conversions that place the
    // sliders, so both agree after loading and after a change.
    m_borderAlphaLabel->setText(
        shown(MenuDialogControls::percentPosition(m_borderColorAlpha), "%"));
    m_fillAlphaLabel->setText(shown(MenuDialogControls::percentPosition(m_fillColorAlpha), "%"));
    m_borderWidthLabel->setText(shown(widthPosition(m_borderWidth), ""));
    m_previewView->setHighlight(
        m_borderColor, m_borderColorAlpha, m_borderWidth, m_fillColor, m_fillColorAlpha);
}

void PlayModeWindowController::windowDidClose()
{
    // The colour panels are windows of their own and can still be open when the dialog ends.
    m_borderColorPanel->hide();
    m_fillColorPanel->hide();
    // Marks the document on every close, whether or not a control was changed.
    MenuDialogFollowUps::setDocumentEdited();
}
