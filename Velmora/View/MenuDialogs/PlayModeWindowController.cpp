#include "View/MenuDialogs/PlayModeWindowController.h"

#include "AppExtention/ColorExtention.h"
#include "AppExtention/Convert/DVDCapacity.h"
#include "AppExtention/Convert/DVDPage.h"
#include "AppExtention/Convert/DVDResource.h"
#include "AppExtention/Convert/MusicData.h"
#include "View/MenuDialogs/ChooseBorderPreviewView.h"
#include "View/MenuDialogs/MenuDialogFollowUps.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int sampleSeconds = 2000; // milliseconds the sample stays after a change

QSlider *percentSlider(const QString &name, QWidget *parent)
{
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(0, 100);
    slider->setAccessibleName(name);
    return slider;
}

QColorDialog *colourPanel(const QString &title, QWidget *parent)
{
    auto *panel = new QColorDialog(parent);
    panel->setWindowTitle(title);
    panel->setOption(QColorDialog::DontUseNativeDialog);
    panel->setOption(QColorDialog::NoButtons);
    return panel;
}

// The colour's red, green and blue at alpha 1, and its alpha.
std::pair<QColor, double> splitAlpha(const QColor &stored, const QColor &fallback)
{
    const QColor rgb = ColorExtention::convertToRGBColor(stored).value_or(fallback);
    QColor opaque = rgb;
    opaque.setAlphaF(1.0f);
    return { opaque, rgb.alphaF() };
}

QColor joined(const QColor &opaque, double alpha)
{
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

    m_showPlayButton = new QCheckBox(QStringLiteral("Show play button on menu"), this);
    m_autoPlay = new QCheckBox(QStringLiteral("Auto-play first title when inserted"), this);
    m_playByTurn = new QCheckBox(QStringLiteral("Play titles one after another"), this);
    m_loopVideo = new QCheckBox(QStringLiteral("Loop video"), this);
    m_loopSecPopButton = new QComboBox(this);
    m_loopSecPopButton->setAccessibleName(QStringLiteral("Menu duration"));
    initSecPopBtn();

    m_borderColorWell = new QPushButton(this);
    m_borderColorWell->setAccessibleName(QStringLiteral("Ring colour"));
    m_borderAlphaSlider = percentSlider(QStringLiteral("Ring opacity"), this);
    m_borderWidthSlider = new QSlider(Qt::Horizontal, this);
    m_borderWidthSlider->setRange(0, 40);
    m_borderWidthSlider->setAccessibleName(QStringLiteral("Ring width"));
    m_fillColorWell = new QPushButton(this);
    m_fillColorWell->setAccessibleName(QStringLiteral("Fill colour"));
    m_fillAlphaSlider = percentSlider(QStringLiteral("Fill opacity"), this);
    m_borderColorPanel = colourPanel(QStringLiteral("Ring Colour"), this);
    m_fillColorPanel = colourPanel(QStringLiteral("Fill Colour"), this);
    m_previewView = new ChooseBorderPreviewView(this);
    m_done = new QPushButton(QStringLiteral("Done"), this);
    m_done->setDefault(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Menu duration:"), m_loopSecPopButton);
    form->addRow(QStringLiteral("Ring colour:"), m_borderColorWell);
    form->addRow(QStringLiteral("Ring opacity:"), m_borderAlphaSlider);
    form->addRow(QStringLiteral("Ring width:"), m_borderWidthSlider);
    form->addRow(QStringLiteral("Fill colour:"), m_fillColorWell);
    form->addRow(QStringLiteral("Fill opacity:"), m_fillAlphaSlider);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_done);
    auto *layout = new QVBoxLayout(this);
    for (QCheckBox *box : { m_showPlayButton, m_autoPlay, m_playByTurn, m_loopVideo })
        layout->addWidget(box);
    layout->addLayout(form);
    layout->addWidget(m_previewView, 1);
    layout->addLayout(bottom);

    connect(m_showPlayButton, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading || !m_dvd)
            return;
        m_dvd->setShowPlayButton(on);
        if (m_showPlayButtonChanged)
            m_showPlayButtonChanged();
        else
            MenuDialogFollowUps::setDocumentEdited();
    });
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
    connect(m_loopSecPopButton, &QComboBox::activated, this, &PlayModeWindowController::secChanged);
    connect(m_borderColorWell, &QPushButton::clicked, this, [this] {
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
    connect(m_borderAlphaSlider, &QSlider::valueChanged, this, [this](int value) {
        if (m_loading)
            return;
        m_borderColorAlpha = value / 100.0;
        writeHighlight();
    });
    connect(m_fillAlphaSlider, &QSlider::valueChanged, this, [this](int value) {
        if (m_loading)
            return;
        m_fillColorAlpha = value / 100.0;
        writeHighlight();
    });
    connect(m_borderWidthSlider, &QSlider::valueChanged, this, [this](int value) {
        if (m_loading)
            return;
        m_borderWidth = value;
        writeHighlight();
    });
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    // Every way out (Done, Escape, the window's close button, a parent closing) ends here,
    // also while a colour panel has the focus.
    connect(this, &QDialog::finished, this, &PlayModeWindowController::windowDidClose);
    refreshWells();
}

void PlayModeWindowController::initSecPopBtn()
{
    const QSignalBlocker block(m_loopSecPopButton);
    m_loopSecPopButton->clear();
    for (int n = 1; n <= 12; ++n)
        m_loopSecPopButton->addItem(QString::number(5 * n), n);
    m_loopSecPopButton->insertSeparator(m_loopSecPopButton->count());
    m_loopSecPopButton->addItem(QStringLiteral("Background Music Length"), backgroundMusicTag);
}

void PlayModeWindowController::showForDVD(std::shared_ptr<DVDResource> dvd, QWidget *parent)
{
    m_dvd = std::move(dvd);
    if (!m_dvd)
        return;
    m_loading = true;
    m_showPlayButton->setChecked(m_dvd->showPlayButton());
    m_autoPlay->setChecked(m_dvd->autoPlayFirstTitle());
    m_playByTurn->setChecked(m_dvd->playTitleSequence());
    m_loopVideo->setChecked(m_dvd->loopVideo());
    updateSecPopBtnSelect();
    std::tie(m_borderColor, m_borderColorAlpha) = splitAlpha(m_dvd->borderColor(), Qt::blue);
    m_borderWidth = m_dvd->borderWidth();
    std::tie(m_fillColor, m_fillColorAlpha) = splitAlpha(m_dvd->fillColor(), Qt::yellow);
    m_borderAlphaSlider->setValue(int(std::lround(m_borderColorAlpha * 100)));
    m_fillAlphaSlider->setValue(int(std::lround(m_fillColorAlpha * 100)));
    m_borderWidthSlider->setValue(int(std::lround(m_borderWidth)));
    m_loading = false;
    refreshWells();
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
    if (m_dvd->useBackMusicLengthAsPageDuration()) {
        m_loopSecPopButton->setCurrentIndex(m_loopSecPopButton->findData(backgroundMusicTag));
        return;
    }
    const QString title = QString::asprintf("%.0f", DVDCapacity::getCurrentDVDMenuDuration(*m_dvd));
    // A length that is none of the entries shows no entry.
    m_loopSecPopButton->setCurrentIndex(m_loopSecPopButton->findText(title));
}

void PlayModeWindowController::secChanged(int index)
{
    if (!m_dvd || index < 0)
        return;
    m_dvd->setUseBackMusicLengthAsPageDuration(
        m_loopSecPopButton->itemData(index).toInt() == backgroundMusicTag);
    saveMenuDurationToPages();
}

void PlayModeWindowController::saveMenuDurationToPages()
{
    if (!m_dvd)
        return;
    const bool musicLength = m_loopSecPopButton->currentData().toInt() == backgroundMusicTag;
    const double seconds = m_loopSecPopButton->currentText().toDouble();
    for (const auto &page : m_dvd->pageArray()) {
        if (musicLength) {
            const auto music = page->music();
            page->setMenuDuration(music ? music->musicDuration() : DVDCapacity::defaultMenuSeconds);
        } else {
            page->setMenuDuration(seconds);
        }
    }
    MenuDialogFollowUps::updateDvdMenuDuration(*m_dvd);
}

void PlayModeWindowController::borderColorChanged(const QColor &colour)
{
    if (!colour.isValid())
        return;
    m_borderColor = colour.toRgb();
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
        well->setText(colour.name());
        well->setStyleSheet(QStringLiteral("background-color: %1; color: %2;")
                                .arg(colour.name(), colour.lightnessF() > 0.5 ? "black" : "white"));
    };
    paint(m_borderColorWell, m_borderColor);
    paint(m_fillColorWell, m_fillColor);
    m_previewView->setHighlight(
        m_borderColor, m_borderColorAlpha, m_borderWidth, m_fillColor, m_fillColorAlpha);
}

void PlayModeWindowController::windowDidClose()
{
    m_borderColorPanel->hide();
    m_fillColorPanel->hide();
    MenuDialogFollowUps::setDocumentEdited();
}
