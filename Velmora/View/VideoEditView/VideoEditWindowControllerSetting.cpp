// The picture, watermark and subtitle settings of the video edit sheet: the keys that read
// and write the clip's VCMovie and LMFFMovie, and the controls of the three tabs.

#include "View/VideoEditView/VideoEditWindowController.h"

#include "AppExtention/Convert/Clip/SubtitleTextEncoding.h"
#include "AppExtention/Convert/Clip/VCMovie.h"
#include "AppExtention/Convert/VideoEditPlayer.h"
#include "AppExtention/Function/ControllerFunction.h"
#include "AppTheme/AccessiblePurpose.h"
#include "AppTheme/MouseFirstResponderView.h"
#include "View/VideoEditView/FontNameMenu.h"
#include "View/VideoEditView/MenuPictureShowView.h"
#include "View/VideoEditView/VEPlayerCropView.h"
#include "View/VideoEditView/WaterMarkTextViewController.h"

#include <image/EffectManager.h>
#include <image/LMMovieImage.h>
#include <timeline/LMFFMovie.h>

#include <QBoxLayout>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// QSlider holds whole numbers, so a setting between 0 and 1 is spread over this many steps:
// position 250 stands for 0.25. The connections divide by this number and the refresh multiplies
// by it, so the two must stay in step.
constexpr int kSliderSteps = 1000;

// The slider is left without a connection and at its lowest position. The caller attaches the
// setter, and a change signal later moves the slider to the stored value.
QSlider *unitSlider(QWidget *parent, const QString &name)
{
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setAccessibleName(name);
    slider->setRange(0, kSliderSteps);
    return slider;
}

QPushButton *button(QWidget *parent, const QString &title)
{
    return new QPushButton(title, parent);
}

// A button icon filled with the colour, framed so that white shows on a light button.
QIcon colourSwatch(const QColor &colour, const QSize &size)
{
    QPixmap swatch(size);
    swatch.fill(colour);
    QPainter painter(&swatch);
    painter.setPen(QColor(128, 128, 128));
    // A one pixel pen draws the right and bottom edges one pixel beyond the rectangle's size, so
    // the rectangle is made one smaller each way. For a 16 by 16 swatch it is 15 by 15, and the
    // frame covers pixels 0 to 15.
    painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    return QIcon(swatch);
}

} // namespace

// ---- the tabs' controls

QWidget *VideoEditWindowController::buildCropTab()
{
    // The tab is created without a parent, so whoever receives it from this method has to place it
    // in a window. The controls are children of the tab and go with it. Values travel in a circle:
    // a control calls a setter, the setter writes to the movie and emits a change signal, and the
    // signal's handler at the end of this method reads the movie back into the controls.
    auto *tab = new MouseFirstResponderView;
    auto *grid = new QGridLayout(tab);
    m_cropWidthField = new QLineEdit(tab);
    m_cropWidthField->setAccessibleName(tr("Crop width"));
    m_cropHeightField = new QLineEdit(tab);
    m_cropHeightField->setAccessibleName(tr("Crop height"));
    m_zoomTypePopup = new QComboBox(tab);
    m_zoomTypePopup->setAccessibleName(tr("Zoom"));
    // The item data is the number handed to the movie, so the entries may be reordered or renamed
    // freely. Type 2 is also what zoomType() reports without a movie and what resetCrop() writes.
    m_zoomTypePopup->addItem(tr("Aspect Fit"), 2);
    m_zoomTypePopup->addItem(tr("Stretch"), 1);
    m_zoomTypePopup->addItem(tr("16:9 Box"), 3);
    m_zoomTypePopup->addItem(tr("4:3 Box"), 4);
    m_zoomTypePopup->addItem(tr("Pan and Scan"), 6);
    m_effectPopup = new QComboBox(tab);
    m_effectPopup->setAccessibleName(tr("Effect"));
    // The empty name stands for no effect, the same value that resetEffect() sets. This entry must
    // stay first, because the refresh falls back to index 0.
    m_effectPopup->addItem(tr("None"), QString());
    for (const QString &name : allFilterNames())
        m_effectPopup->addItem(name, name);
    grid->addWidget(new QLabel(tr("W"), tab), 0, 0);
    grid->addWidget(m_cropWidthField, 0, 1);
    grid->addWidget(new QLabel(tr("H"), tab), 0, 2);
    grid->addWidget(m_cropHeightField, 0, 3);
    grid->addWidget(m_zoomTypePopup, 0, 4);
    auto *resetCropButton = button(tab, tr("Reset Crop"));
    grid->addWidget(resetCropButton, 0, 5);
    grid->addWidget(m_effectPopup, 1, 0, 1, 2);
    const QString names[4] = { tr("Saturation"), tr("Brightness"), tr("Contrast"), tr("Hue") };
    for (int i = 0; i < 4; ++i) {
        m_colorSliders[i] = unitSlider(tab, names[i]);
        // Two label and slider pairs share a row: index 1 lands in row 1 at columns 4 and 5, index
        // 2 in row 2 at columns 2 and 3.
        grid->addWidget(new QLabel(names[i], tab), 1 + i / 2, 2 + (i % 2) * 2);
        grid->addWidget(m_colorSliders[i], 1 + i / 2, 3 + (i % 2) * 2);
    }
    auto *resetEffectButton = button(tab, tr("Reset Effect"));
    grid->addWidget(resetEffectButton, 2, 0, 1, 2);
    auto *row = new QHBoxLayout;
    auto *left = button(tab, tr("Rotate Left"));
    auto *right = button(tab, tr("Rotate Right"));
    auto *hflipButton = button(tab, tr("Flip Horizontal"));
    auto *vflipButton = button(tab, tr("Flip Vertical"));
    auto *resetRotateButton = button(tab, tr("Reset Rotation"));
    for (QPushButton *b : { left, right, hflipButton, vflipButton, resetRotateButton })
        row->addWidget(b);
    grid->addLayout(row, 3, 0, 1, 6);

    // editingFinished arrives on Return or when the field loses the focus, so a half typed number
    // such as the 1 of 1280 is not raised to the minimum while the user is still typing.
    connect(m_cropWidthField, &QLineEdit::editingFinished, this,
        [this] { cropWidthChanged(m_cropWidthField->text()); });
    connect(m_cropHeightField, &QLineEdit::editingFinished, this,
        [this] { cropHeightChanged(m_cropHeightField->text()); });
    // activated is emitted for a choice made by the user and not for setCurrentIndex(), so the
    // refresh below can move the popup without calling the setter again.
    connect(m_zoomTypePopup, &QComboBox::activated, this,
        [this](int index) { setZoomType(m_zoomTypePopup->itemData(index).toInt()); });
    connect(m_effectPopup, &QComboBox::activated, this,
        [this](int index) { setEffectName(m_effectPopup->itemData(index).toString()); });
    using Setter = void (VideoEditWindowController::*)(float);
    // The order has to match the slider names above and the values read back in the effectChanged
    // handler, since the three arrays share one index.
    const Setter setters[4]
        = { &VideoEditWindowController::setSaturation, &VideoEditWindowController::setBrightness,
              &VideoEditWindowController::setContrast, &VideoEditWindowController::setHue };
    for (int i = 0; i < 4; ++i) {
        // valueChanged also fires when code moves the slider, hence the isOpen() test here and the
        // signal blockers in the refresh. The setter is copied into the lambda because the array
        // is gone once this method returns.
        connect(
            m_colorSliders[i], &QSlider::valueChanged, this, [this, setter = setters[i]](int v) {
                if (isOpen())
                    (this->*setter)(float(v) / kSliderSteps);
            });
    }
    connect(resetCropButton, &QPushButton::clicked, this, &VideoEditWindowController::resetCrop);
    connect(
        resetEffectButton, &QPushButton::clicked, this, &VideoEditWindowController::resetEffect);
    connect(
        resetRotateButton, &QPushButton::clicked, this, &VideoEditWindowController::resetRotate);
    connect(left, &QPushButton::clicked, this, &VideoEditWindowController::rotateLeft);
    connect(right, &QPushButton::clicked, this, &VideoEditWindowController::rotateRight);
    connect(hflipButton, &QPushButton::clicked, this, &VideoEditWindowController::horizontalFlip);
    connect(vflipButton, &QPushButton::clicked, this, &VideoEditWindowController::verticalFlip);

    connect(this, &VideoEditWindowController::cropChanged, this, [this] {
        // The fields show whole pixels, but the crop rectangle itself may hold a fraction. A width
        // of 853.33 is shown as 853 and stays 853.33 in the movie until the field is edited.
        m_cropWidthField->setText(QString::asprintf("%.0f", cropRect().width()));
        m_cropHeightField->setText(QString::asprintf("%.0f", cropRect().height()));
    });
    connect(this, &VideoEditWindowController::zoomTypeChanged, this,
        [this] { m_zoomTypePopup->setCurrentIndex(m_zoomTypePopup->findData(zoomType())); });
    connect(this, &VideoEditWindowController::effectChanged, this, [this] {
        // findData() gives -1 for an effect that is not in the list. The popup then shows the
        // first entry instead of going blank.
        const int at = m_effectPopup->findData(effectName());
        m_effectPopup->setCurrentIndex(at >= 0 ? at : 0);
        const float values[4] = { saturation(), brightness(), contrast(), hue() };
        for (int i = 0; i < 4; ++i) {
            // Without the blocker, moving the slider would call its setter, which emits
            // effectChanged again and stores the rounded position in place of the real value:
            // 0.3337 becomes step 334 and would be written back as 0.334.
            const QSignalBlocker block(m_colorSliders[i]);
            m_colorSliders[i]->setValue(int(std::lround(values[i] * kSliderSteps)));
        }
    });
    return tab;
}

QWidget *VideoEditWindowController::buildWatermarkTab()
{
    // Built like the crop tab, with two signals for the way back: watermarkTypeChanged refreshes
    // the switch, type, opacity and text, and watermarkRectChanged refreshes the four number
    // fields. The settings themselves live in the clip.
    auto *tab = new MouseFirstResponderView;
    auto *grid = new QGridLayout(tab);
    m_enableWatermarkBox = new QCheckBox(tr("Watermark"), tab);
    m_watermarkTypePopup = new QComboBox(tab);
    m_watermarkTypePopup->setAccessibleName(tr("Watermark type"));
    m_watermarkTypePopup->addItem(tr("Picture"), int(VCMovie::PictureWatermark));
    m_watermarkTypePopup->addItem(tr("Text"), int(VCMovie::TextWatermark));
    m_watermarkOpacitySlider = new QSlider(Qt::Horizontal, tab);
    m_watermarkOpacitySlider->setAccessibleName(tr("Opacity"));
    // This slider counts whole percents, unlike the thousandths of the colour sliders, so its
    // setter divides by 100.
    m_watermarkOpacitySlider->setRange(0, 100);
    // A text field of its own: Return inserts a line break and Tab a tab character.
    m_watermarkTextField = new QPlainTextEdit(tab);
    m_watermarkTextField->setAccessibleName(tr("Watermark text"));
    m_watermarkTextField->setTabChangesFocus(false);
    m_watermarkTextField->setFixedHeight(m_watermarkTextField->fontMetrics().lineSpacing() * 3);
    auto *choose = button(tab, tr("Choose Picture…"));
    m_watermarkFontButton = button(tab, tr("Font…"));
    auto *reset = button(tab, tr("Reset Watermark"));
    m_watermarkShowView = new MenuPictureShowView(tab);
    // The condition is passed as a callback, not as a value, so each time it is called it reflects
    // the clip's current switch and type.
    m_watermarkShowView->setCanUse([this] { return videoEditCanUse(); });
    m_watermarkShowView->setChosen([this](const QString &path) { choosewatermarkImagePath(path); });
    const QString names[4] = { tr("X"), tr("Y"), tr("Width"), tr("Height") };
    for (int i = 0; i < 4; ++i) {
        m_watermarkFields[i] = new QDoubleSpinBox(tab);
        m_watermarkFields[i]->setAccessibleName(tr("Watermark %1").arg(names[i]));
        m_watermarkFields[i]->setDecimals(0);
        // The range has to be widened before a value is set, because a QDoubleSpinBox starts with
        // an upper limit of 99.99 and cuts larger values. Negative numbers are accepted for the
        // position; the setters bound width and height at 0.
        m_watermarkFields[i]->setRange(-100000, 100000);
        grid->addWidget(new QLabel(names[i], tab), 2, i * 2);
        grid->addWidget(m_watermarkFields[i], 2, i * 2 + 1);
    }
    grid->addWidget(m_enableWatermarkBox, 0, 0, 1, 2);
    grid->addWidget(m_watermarkTypePopup, 0, 2, 1, 2);
    grid->addWidget(new QLabel(tr("Opacity"), tab), 0, 4);
    grid->addWidget(m_watermarkOpacitySlider, 0, 5, 1, 3);
    grid->addWidget(m_watermarkTextField, 1, 0, 1, 4);
    grid->addWidget(m_watermarkFontButton, 1, 4, 1, 2);
    grid->addWidget(choose, 1, 6, 1, 2);
    grid->addWidget(m_watermarkShowView, 0, 8, 3, 1);
    grid->addWidget(reset, 3, 0, 1, 2);

    m_watermarkTextController = new WaterMarkTextViewController(this);
    // A new font changes the measured size of the text as well as its look, so the clip is updated
    // through updateWatermarkFontImage() and not just redrawn.
    m_watermarkTextController->setFontChosen([this](const QFont &font) {
        if (const auto clip = vcMovie()) {
            clip->setWatermarkTextFont(font);
            updateWatermarkFontImage();
        }
    });
    // The colour button opens the same panel that the subtitle tab uses, preset to the clip's text
    // colour, or to white when there is no clip.
    connect(m_watermarkTextController->textColorWell(), &QPushButton::clicked, this, [this] {
        const auto clip = vcMovie();
        showColorPanel(clip ? clip->watermarkTextColor() : QColor(Qt::white));
    });
    // One colour panel and one font panel serve both the watermark and the subtitle. They don't
    // know who opened them; panelColorChanged() and panelFontChanged() pick the target from the
    // current edit type.
    m_colorPanel = new QColorDialog(this);
    // Without buttons there is nothing to confirm or cancel. Each change in the panel is applied
    // to the clip at once through currentColorChanged.
    m_colorPanel->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
    // The panel must not block the window, so that the user can watch the picture and use the tabs
    // while it is open.
    m_colorPanel->setWindowModality(Qt::NonModal);
    m_colorPanel->setAccessibleName(tr("Colours"));
    connect(m_colorPanel, &QColorDialog::currentColorChanged, this,
        &VideoEditWindowController::panelColorChanged);
    m_fontPanel = new QFontDialog(this);
    m_fontPanel->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    m_fontPanel->setWindowModality(Qt::NonModal);
    m_fontPanel->setAccessibleName(tr("Fonts"));
    AccessiblePurpose::nameFontPanel(m_fontPanel);
    connect(m_fontPanel, &QFontDialog::currentFontChanged, this,
        &VideoEditWindowController::panelFontChanged);
    auto *watermarkFonts = button(tab, tr("Font Panel…"));
    grid->addWidget(watermarkFonts, 3, 2, 1, 2);
    connect(watermarkFonts, &QPushButton::clicked, this, [this] {
        if (const auto clip = vcMovie())
            showFontPanel(clip->watermarkTextFont());
    });

    // clicked is not emitted by setChecked(), so the refresh can set the box without running the
    // setter again.
    connect(m_enableWatermarkBox, &QCheckBox::clicked, this,
        &VideoEditWindowController::setEnableWatermark);
    connect(m_watermarkTypePopup, &QComboBox::activated, this,
        [this](int index) { setWatermarkType(m_watermarkTypePopup->itemData(index).toInt()); });
    // The slider speaks in percents and the clip in fractions: position 35 is stored as 0.35.
    connectPercentSlider(
        m_watermarkOpacitySlider, [this] { return double(watermarkOpacity()); },
        [this](int percent) { setWatermarkOpacity(float(percent) / 100.0f); });
    connect(m_watermarkTextField, &QPlainTextEdit::textChanged, this, [this] {
        // textChanged also fires when the refresh fills the field. Comparing with the clip's text
        // stops that echo, which would otherwise measure the text and rebuild the watermark a
        // second time.
        if (m_watermarkTextField->toPlainText() != watermarkText())
            setWatermarkText(m_watermarkTextField->toPlainText());
    });
    connect(choose, &QPushButton::clicked, this, &VideoEditWindowController::changeWatermarkImage);
    connect(m_watermarkFontButton, &QPushButton::clicked, this,
        &VideoEditWindowController::changeWatermarkFont);
    connect(reset, &QPushButton::clicked, this, &VideoEditWindowController::resetWatermark);
    using Setter = void (VideoEditWindowController::*)(float);
    // X, Y, Width and Height, in the order of the fields and of the values read back in the
    // watermarkRectChanged handler.
    const Setter setters[4] = { &VideoEditWindowController::setWatermarkPointX,
        &VideoEditWindowController::setWatermarkPointY,
        &VideoEditWindowController::setWatermarkImageDisplayWidth,
        &VideoEditWindowController::setWatermarkImageDisplayHeight };
    for (int i = 0; i < 4; ++i) {
        QDoubleSpinBox *field = m_watermarkFields[i];
        connect(field, &QDoubleSpinBox::editingFinished, this,
            [this, field, setter = setters[i]] { (this->*setter)(float(field->value())); });
    }

    connect(this, &VideoEditWindowController::watermarkTypeChanged, this, [this] {
        m_enableWatermarkBox->setChecked(enableWatermark());
        m_watermarkTypePopup->setCurrentIndex(m_watermarkTypePopup->findData(watermarkType()));
        m_watermarkOpacitySlider->setValue(percentOf(watermarkOpacity()));
        // Each keystroke comes back here through setWatermarkText(). Replacing the text even when
        // it is equal would move the cursor to the start and drop the undo history while the user
        // is typing.
        if (m_watermarkTextField->toPlainText() != watermarkText())
            m_watermarkTextField->setPlainText(watermarkText());
        // A text watermark gets its size by measuring the text in its font, so fields 2 and 3,
        // width and height, can be typed in for a picture only. The text field and font button are
        // the other way round.
        const bool text = watermarkType() == VCMovie::TextWatermark;
        m_watermarkTextField->setEnabled(text);
        m_watermarkFontButton->setEnabled(text);
        m_watermarkFields[2]->setEnabled(!text);
        m_watermarkFields[3]->setEnabled(!text);
    });
    connect(this, &VideoEditWindowController::watermarkRectChanged, this, [this] {
        const float values[4] = { watermarkPointX(), watermarkPointY(),
            watermarkImageDisplayWidth(), watermarkImageDisplayHeight() };
        for (int i = 0; i < 4; ++i) {
            const QSignalBlocker block(m_watermarkFields[i]);
            m_watermarkFields[i]->setValue(values[i]);
        }
    });
    return tab;
}

QWidget *VideoEditWindowController::buildSubtitleTab()
{
    // Most controls here write to the decoded movie, which draws the subtitle. The file path and
    // the encoding belong to the clip. Either way subtitleChanged brings the result back to the
    // controls.
    auto *tab = new MouseFirstResponderView;
    auto *grid = new QGridLayout(tab);
    m_subtitlePathButton = new QComboBox(tab);
    m_subtitlePathButton->setAccessibleName(tr("Subtitle file"));
    m_subtitleEncodingPopup = new QComboBox(tab);
    m_subtitleEncodingPopup->setAccessibleName(tr("Encoding"));
    // The encoding is stored as qulonglong, the type that subtitleEncoding() returns, so that
    // findData() can match the two in the refresh.
    for (const auto &entry : SubtitleTextEncoding::subtitleeEncodings())
        m_subtitleEncodingPopup->addItem(entry.name, qulonglong(entry.encoding));
    m_subtitleFontPopup = new FontNameMenu(tab);
    m_subtitleFontPopup->setAccessibleName(tr("Subtitle font"));
    m_subtitleFontPopup->addItems(QFontDatabase::families());
    m_subtitleSizeField = new QSpinBox(tab);
    m_subtitleSizeField->setAccessibleName(tr("Subtitle size"));
    m_subtitleSizeField->setRange(1, 400);
    m_subtitleColorButton = button(tab, tr("Colour…"));
    m_subtitleColorButton->setAccessibleName(tr("Subtitle colour"));
    auto *subtitleFonts = button(tab, tr("Font Panel…"));
    subtitleFonts->setAccessibleName(tr("Subtitle font panel"));
    m_subtitlePositionSlider = new QSlider(Qt::Horizontal, tab);
    m_subtitlePositionSlider->setAccessibleName(tr("Subtitle position"));
    m_subtitlePositionSlider->setRange(0, 100);
    grid->addWidget(m_subtitlePathButton, 0, 0, 1, 2);
    grid->addWidget(new QLabel(tr("Encoding"), tab), 0, 2);
    grid->addWidget(m_subtitleEncodingPopup, 0, 3);
    grid->addWidget(m_subtitleFontPopup, 1, 0);
    grid->addWidget(m_subtitleSizeField, 1, 1);
    grid->addWidget(m_subtitleColorButton, 1, 2);
    grid->addWidget(subtitleFonts, 1, 3);
    grid->addWidget(new QLabel(tr("Position"), tab), 2, 0);
    grid->addWidget(m_subtitlePositionSlider, 2, 1, 1, 3);

    // The item data is either a subtitle path or the marker for loading another file;
    // setSubtitlePath() tells them apart.
    connect(m_subtitlePathButton, &QComboBox::activated, this,
        [this](int index) { setSubtitlePath(m_subtitlePathButton->itemData(index).toString()); });
    connect(m_subtitleEncodingPopup, &QComboBox::activated, this, [this](int index) {
        // The encoding has to be in the clip before the file is opened again. In the other order
        // the file would be reopened under the previous choice.
        setSubtitleEncoding(m_subtitleEncodingPopup->itemData(index).toULongLong());
        subtitleChooseEncoding();
    });
    connect(m_subtitleFontPopup, &QComboBox::activated, this,
        [this](int index) { setSubtitleFontName(m_subtitleFontPopup->itemText(index)); });
    connect(m_subtitleSizeField, &QSpinBox::editingFinished, this,
        [this] { setSubtitleFontSize(m_subtitleSizeField->value()); });
    connect(m_subtitleColorButton, &QPushButton::clicked, this,
        [this] { showColorPanel(subtitleColor()); });
    connect(subtitleFonts, &QPushButton::clicked, this,
        [this] { showFontPanel(subtitleFontOrDefault()); });
    connectPercentSlider(
        m_subtitlePositionSlider, [this] { return double(subtitlePosition()); },
        [this](int percent) { setSubtitlePosition(float(percent) / 100.0f); });

    connect(this, &VideoEditWindowController::subtitleChanged, this, [this] {
        m_subtitleColorButton->setIcon(
            colourSwatch(subtitleColor(), m_subtitleColorButton->iconSize()));
        // The list is rebuilt from m_subtitlePaths on each refresh. This changes the current index
        // but does not emit activated, so no file is opened by it.
        m_subtitlePathButton->clear();
        for (const QVariant &entry : m_subtitlePaths) {
            const QVariantMap map = entry.toMap();
            m_subtitlePathButton->addItem(map.value("title").toString(), map.value("object"));
        }
        // The clip's file is the last entry of that path; "Load Subtitle" without one.
        int at = 0;
        // The same file can be in the list more than once, so the search runs from the end: with
        // one path at entries 2 and 4, entry 4 is selected. It stops before entry 0, which is the
        // fallback and needs no test.
        for (int i = m_subtitlePathButton->count() - 1; i > 0; --i) {
            if (m_subtitlePathButton->itemData(i).toString() == subtitlePath()) {
                at = i;
                break;
            }
        }
        m_subtitlePathButton->setCurrentIndex(at);
        // An encoding that is not in the list gives -1, which becomes the first entry.
        m_subtitleEncodingPopup->setCurrentIndex(
            std::max(0, m_subtitleEncodingPopup->findData(subtitleEncoding())));
        // Here -1 is passed on, so a family missing from the list leaves the popup without a
        // selection instead of naming the wrong font.
        m_subtitleFontPopup->setCurrentIndex(m_subtitleFontPopup->findText(subtitleFontName()));
        m_subtitleSizeField->setValue(subtitleFontSize());
        // Rounding instead of cutting keeps a fraction just below a whole percent from slipping
        // back one step: 0.357 gives 35.7 and is shown at 36.
        m_subtitlePositionSlider->setValue(int(std::lround(subtitlePosition() * 100)));
    });
    return tab;
}

// ---- picture

QRectF VideoEditWindowController::cropRect() const
{
    // The getters of this section read the decoded movie and return a fixed value when there is
    // none, so the controls can be refreshed without a movie.
    const auto decoded = movie();
    return decoded ? decoded->cropRect() : QRectF();
}

void VideoEditWindowController::setCropRect(const QRectF &rect)
{
    const auto decoded = movie();
    if (!decoded)
        return;
    // The edge setters and the two text fields end up here, so the redraw, the signal and the crop
    // frame on the player are handled in one place. The rectangle is stored as given; the methods
    // from maxCropRect() on supply the limits for callers.
    decoded->setCropRect(rect);
    flushPlayerImage();
    flushCropRectAttribute();
    placeCropView();
}

QRectF VideoEditWindowController::maxCropRect() const
{
    // The whole source picture with its corner at 0, 0. Crop rectangles are measured in these
    // source pixels and not in the pixels of the view.
    return QRectF(QPointF(), sourceSize());
}

void VideoEditWindowController::setCropRectX(float value)
{
    QRectF rect = cropRect();
    // moveLeft() shifts the rectangle and keeps its width. A crop from 100 to 500 that is moved to
    // 150 ends at 550.
    rect.moveLeft(value);
    setCropRect(rect);
}

void VideoEditWindowController::setCropRectY(float value)
{
    QRectF rect = cropRect();
    rect.moveTop(value);
    setCropRect(rect);
}

void VideoEditWindowController::setCropRectWidth(float value)
{
    QRectF rect = cropRect();
    // setWidth() keeps the left edge and moves the right one, so changing the size does not
    // disturb the position.
    rect.setWidth(value);
    setCropRect(rect);
}

void VideoEditWindowController::setCropRectHeight(float value)
{
    QRectF rect = cropRect();
    rect.setHeight(value);
    setCropRect(rect);
}

float VideoEditWindowController::maxCropRectX() const
{
    // The largest x at which a crop of the present width still fits: a 1920 wide source with a
    // 1280 wide crop gives 640. It shifts whenever the width changes.
    return float(sourceSize().width() - cropRect().width());
}

float VideoEditWindowController::maxCropRectY() const
{
    return float(sourceSize().height() - cropRect().height());
}

float VideoEditWindowController::maxCropRectWidth() const
{
    // The counterpart of maxCropRectX(): the widest crop that still fits from the present x. With
    // a 1920 wide source and x at 200 it is 1720.
    return float(sourceSize().width() - cropRect().x());
}

float VideoEditWindowController::maxCropRectHeight() const
{
    return float(sourceSize().height() - cropRect().y());
}

void VideoEditWindowController::flushCropRectAttribute()
{
    emit cropChanged();
}

int VideoEditWindowController::zoomType() const
{
    const auto decoded = movie();
    return decoded ? decoded->zoomType() : 2;
}

void VideoEditWindowController::setZoomType(int type)
{
    if (const auto decoded = movie()) {
        // The redraw comes before the signal, and both are skipped without a movie. The popup then
        // keeps what the user picked.
        decoded->setZoomType(type);
        flushPlayerImage();
        emit zoomTypeChanged();
    }
}

QString VideoEditWindowController::effectName() const
{
    const auto decoded = movie();
    return decoded ? decoded->effectName() : QString();
}

void VideoEditWindowController::setEffectName(const QString &name)
{
    if (const auto decoded = movie()) {
        decoded->setEffectName(name);
        flushPlayerImage();
        flushEffectAttribute();
    }
}

QStringList VideoEditWindowController::allFilterNames() const
{
    return EffectManager::manager().allFilterNames();
}

void VideoEditWindowController::applyEffect(const std::function<void(LMFFMovie &movie)> &change)
{
    // The shared path for flips, rotation and colour settings. The change runs inside this call on
    // the live movie, followed by one redraw and one effectChanged. Without a movie the change
    // isn't called and no signal is sent.
    if (const auto decoded = movie()) {
        change(*decoded);
        flushPlayerImage();
        flushEffectAttribute();
    }
}

bool VideoEditWindowController::hflip() const
{
    const auto decoded = movie();
    return decoded && decoded->hflip();
}

void VideoEditWindowController::setHflip(bool flip)
{
    applyEffect([flip](LMFFMovie &m) { m.setHflip(flip); });
}

bool VideoEditWindowController::vflip() const
{
    const auto decoded = movie();
    return decoded && decoded->vflip();
}

void VideoEditWindowController::setVflip(bool flip)
{
    applyEffect([flip](LMFFMovie &m) { m.setVflip(flip); });
}

float VideoEditWindowController::rotate() const
{
    const auto decoded = movie();
    return decoded ? decoded->rotate() : 0.0f;
}

void VideoEditWindowController::setRotate(float degrees)
{
    applyEffect([degrees](LMFFMovie &m) { m.setRotate(degrees); });
}

float VideoEditWindowController::saturation() const
{
    const auto decoded = movie();
    // The fallbacks of the four colour settings are the same numbers that resetEffect() writes. If
    // one is changed, the other has to follow, or the sliders would rest at different places with
    // and without a movie.
    return decoded ? decoded->saturation() : 0.5f;
}

void VideoEditWindowController::setSaturation(float value)
{
    applyEffect([value](LMFFMovie &m) { m.setSaturation(value); });
}

float VideoEditWindowController::brightness() const
{
    const auto decoded = movie();
    return decoded ? decoded->brightness() : 0.5f;
}

void VideoEditWindowController::setBrightness(float value)
{
    applyEffect([value](LMFFMovie &m) { m.setBrightness(value); });
}

float VideoEditWindowController::contrast() const
{
    const auto decoded = movie();
    // Contrast rests at a quarter of its range and not in the middle, so its slider stands at 250
    // of 1000.
    return decoded ? decoded->contrast() : 0.25f;
}

void VideoEditWindowController::setContrast(float value)
{
    applyEffect([value](LMFFMovie &m) { m.setContrast(value); });
}

float VideoEditWindowController::hue() const
{
    const auto decoded = movie();
    return decoded ? decoded->hue() : 0.5f;
}

void VideoEditWindowController::setHue(float value)
{
    applyEffect([value](LMFFMovie &m) { m.setHue(value); });
}

void VideoEditWindowController::flushEffectAttribute()
{
    emit effectChanged();
}

int VideoEditWindowController::wholeDegrees() const
{
    // The angle is a float and may sit just under a whole number. The small addition before the
    // cut turns 89.95 into 90, where a plain cut would give 89 and upset the quarter turn
    // arithmetic below.
    return int(rotate() + 0.1f);
}

void VideoEditWindowController::rotateLeft()
{
    // Turning left counts upwards in quarter turns. The remainder brings a full circle back to the
    // start: 270 + 90 = 360 becomes 0.
    setRotate(float((wholeDegrees() + 90) % 360));
}

void VideoEditWindowController::rotateRight()
{
    // Adding 270 is the same as taking 90 away but stays out of the negative range, where % would
    // keep the minus sign: 0 becomes 270 and 90 becomes 0.
    setRotate(float((wholeDegrees() + 270) % 360));
}

void VideoEditWindowController::hvFlip(bool vertical)
{
    // At 90 or 270 degrees the picture's axes are swapped on screen.
    if ((wholeDegrees() / 90) % 2 != 0)
        vertical = !vertical;
    // By now the flag names the movie's own axis. A horizontal flip at 90 degrees gives 90 / 90 =
    // 1, which is odd, so the vertical flip is toggled. At 180 the quotient is 2 and the request
    // stays as it was.
    if (vertical)
        setVflip(!vflip());
    else
        setHflip(!hflip());
}

void VideoEditWindowController::resetCrop()
{
    const auto decoded = movie();
    if (!decoded)
        return;
    // The rectangle and the zoom type are written straight to the movie so that one redraw covers
    // both. Going through setCropRect() and setZoomType() would redraw twice.
    decoded->setCropRect(QRectF(QPointF(), sourceSize()));
    decoded->setZoomType(2);
    flushPlayerImage();
    placeCropView();
    flushCropRectAttribute();
    // The crop fields and the zoom popup listen to different signals, so both have to be sent.
    emit zoomTypeChanged();
}

void VideoEditWindowController::resetEffect()
{
    setEffectName(QString());
    setSaturation(0.5f);
    setBrightness(0.5f);
    setContrast(0.25f);
    setHue(0.5f);
    // The setters above emit nothing when there is no movie. This signal still puts the controls
    // back to the resting values that the getters then return.
    flushEffectAttribute();
}

void VideoEditWindowController::resetRotate()
{
    // Each step goes through applyEffect(), so the flips and the angle are independent of each
    // other and of the order here.
    setHflip(false);
    setVflip(false);
    setRotate(0);
    flushEffectAttribute();
}

double VideoEditWindowController::minimumCropLength() const
{
    // The smallest crop frame is defined in pixels of the view, so it is scaled to source pixels.
    // A 1920 wide source in a 640 wide view has three source pixels per view pixel, which makes
    // the minimum three times minFrameLength(). The lower bound of 1 prevents a division by zero
    // while the view has no width.
    return VEPlayerCropView::minFrameLength() * sourceSize().width()
        / std::max(double(m_playerCropView->width()), 1.0);
}

double VideoEditWindowController::boundedCropLength(const QString &text, double sourceLength) const
{
    const double typed = text.trimmed().toDouble(); // not a number reads as 0
    const double minimum = minimumCropLength();
    if (minimum > typed)
        return minimum;
    return typed > sourceLength ? sourceLength : typed;
}

void VideoEditWindowController::cropWidthChanged(const QString &text)
{
    // Storing the crop emits cropChanged, and that writes the bounded number back into the field
    // in place of what was typed.
    setCropRectWidth(float(boundedCropLength(text, sourceSize().width())));
}

void VideoEditWindowController::cropHeightChanged(const QString &text)
{
    setCropRectHeight(float(boundedCropLength(text, sourceSize().height())));
}

// ---- watermark

bool VideoEditWindowController::enableWatermark() const
{
    // Watermark settings are kept in the clip and not in the decoded movie, so these methods ask
    // for vcMovie(). The decoded movie receives the finished watermark through
    // updateWatermarkImage().
    const auto clip = vcMovie();
    return clip && clip->enableWatermark();
}

void VideoEditWindowController::setEnableWatermark(bool enable)
{
    if (const auto clip = vcMovie()) {
        clip->setEnableWatermark(enable);
        flushWatermarkType();
    }
}

int VideoEditWindowController::watermarkType() const
{
    const auto clip = vcMovie();
    return clip ? clip->watermarkType() : int(VCMovie::PictureWatermark);
}

void VideoEditWindowController::setWatermarkType(int type)
{
    if (const auto clip = vcMovie()) {
        clip->setWatermarkType(type);
        flushWatermarkType();
    }
}

float VideoEditWindowController::watermarkOpacity() const
{
    const auto clip = vcMovie();
    return clip ? clip->watermarkOpacity() : 1.0f;
}

void VideoEditWindowController::setWatermarkOpacity(float opacity)
{
    if (const auto clip = vcMovie()) {
        // Opacity is part of the rendered watermark, so each change rebuilds the image as well as
        // refreshing the controls.
        clip->setWatermarkOpacity(opacity);
        flushWatermarkType();
    }
}

QString VideoEditWindowController::watermarkText() const
{
    const auto clip = vcMovie();
    return clip ? clip->watermarkText() : QString();
}

void VideoEditWindowController::setWatermarkText(const QString &text)
{
    if (const auto clip = vcMovie()) {
        // The new text must be in the clip before updateWatermarkFontImage() runs, because that
        // method measures the text it finds there.
        clip->setWatermarkText(text);
        updateWatermarkFontImage();
        emit watermarkTypeChanged(); // the text's own field follows
    }
}

float VideoEditWindowController::watermarkPointX() const
{
    const auto clip = vcMovie();
    return clip ? float(clip->watermarkPoint().x()) : 0.0f;
}

void VideoEditWindowController::setWatermarkPointX(float x)
{
    if (const auto clip = vcMovie()) {
        // The clip takes the position as one point, so the other coordinate is read back and
        // passed along unchanged.
        clip->setWatermarkPoint(QPointF(x, clip->watermarkPoint().y()));
        updateWatermarkRect();
    }
}

float VideoEditWindowController::watermarkPointY() const
{
    const auto clip = vcMovie();
    return clip ? float(clip->watermarkPoint().y()) : 0.0f;
}

void VideoEditWindowController::setWatermarkPointY(float y)
{
    if (const auto clip = vcMovie()) {
        clip->setWatermarkPoint(QPointF(clip->watermarkPoint().x(), y));
        updateWatermarkRect();
    }
}

float VideoEditWindowController::watermarkImageDisplayWidth() const
{
    const auto clip = vcMovie();
    return clip ? float(clip->watermarkImageDisplaySize().width()) : 0.0f;
}

void VideoEditWindowController::setWatermarkImageDisplayWidth(float width)
{
    if (const auto clip = vcMovie()) {
        // The limit is what remains to the right of the watermark: with an output width of 1280
        // and x at 1000, a typed 500 becomes 280. With x at 1300 the limit would be -20; the inner
        // max() raises it to 0, since std::clamp() is undefined when the upper bound is below the
        // lower one.
        const float bounded
            = std::clamp(width, 0.0f, std::max(0.0f, maxWatermarkImageDisplayWidth()));
        clip->setWatermarkImageDisplaySize(
            QSizeF(bounded, clip->watermarkImageDisplaySize().height()));
        updateWatermarkRect();
    }
}

float VideoEditWindowController::watermarkImageDisplayHeight() const
{
    const auto clip = vcMovie();
    return clip ? float(clip->watermarkImageDisplaySize().height()) : 0.0f;
}

void VideoEditWindowController::setWatermarkImageDisplayHeight(float height)
{
    if (const auto clip = vcMovie()) {
        // The same rule with the space below the watermark: an output height of 720 and y at 600
        // leave at most 120. The width is kept, so the picture's proportions may change.
        const float bounded
            = std::clamp(height, 0.0f, std::max(0.0f, maxWatermarkImageDisplayHeight()));
        clip->setWatermarkImageDisplaySize(
            QSizeF(clip->watermarkImageDisplaySize().width(), bounded));
        updateWatermarkRect();
    }
}

float VideoEditWindowController::maxWatermarkPointX() const
{
    const auto clip = vcMovie();
    // The watermark's real rectangle is used here, not the display size typed for a picture. An
    // output 1280 wide with a watermark 200 wide gives 1080.
    return clip ? float(outputSize().width() - clip->realWatermarkRect().width()) : 0.0f;
}

float VideoEditWindowController::maxWatermarkPointY() const
{
    const auto clip = vcMovie();
    return clip ? float(outputSize().height() - clip->realWatermarkRect().height()) : 0.0f;
}

float VideoEditWindowController::maxWatermarkImageDisplayWidth() const
{
    // No test for a clip is needed here, because watermarkPointX() returns 0 without one and the
    // limit is then the full output width.
    return float(outputSize().width()) - watermarkPointX();
}

float VideoEditWindowController::maxWatermarkImageDisplayHeight() const
{
    return float(outputSize().height()) - watermarkPointY();
}

QImage VideoEditWindowController::watermarkImage() const
{
    const auto clip = vcMovie();
    return clip ? clip->watermarkImage() : QImage();
}

void VideoEditWindowController::setWatermarkImage(const QImage &image)
{
    const auto clip = vcMovie();
    if (!clip)
        return;
    clip->setWatermarkImage(image);
    updateWatermarkImage();
    // The preview takes its picture back from the clip, so it shows what the clip holds and not
    // merely what was passed in.
    m_watermarkShowView->setShowImage(clip->watermarkImage());
}

void VideoEditWindowController::choosewatermarkImagePath(const QString &path)
{
    const auto clip = vcMovie();
    if (!clip)
        return;
    // Storing the path does not refresh anything. setWatermarkImage() does that, so it comes
    // second, when the path and the picture belong together.
    clip->setWatermarkImagePath(path);
    setWatermarkImage(ControllerFunction::getNSImageFromPath(path));
}

void VideoEditWindowController::changeWatermarkImage()
{
    // The list limits the choice to picture files. The chosen path then takes the same route as
    // one that comes from the preview view.
    chooseFile({ "png", "jpg", "jpeg", "bmp", "gif", "tif", "tiff", "webp" },
        [this](const QString &path) { choosewatermarkImagePath(path); });
}

void VideoEditWindowController::changeWatermarkFont()
{
    const auto clip = vcMovie();
    if (!clip)
        return;
    // Taking the focus away from a field ends its editing, so the field reports its value before
    // the font view opens.
    setFocus();
    // The view is loaded with the clip's font and colour before each showing, since either may
    // have changed through the panels since the last time.
    m_watermarkTextController->updateTextMediaAttributes(
        clip->watermarkTextFont(), clip->watermarkTextColor());
    m_watermarkTextController->showBeside(m_watermarkFontButton);
}

void VideoEditWindowController::resetWatermark()
{
    if (const auto clip = vcMovie()) {
        clip->resetWatermark();
        updateWatermark();
    }
}

void VideoEditWindowController::updateWatermarkImage()
{
    const auto clip = vcMovie();
    if (!clip)
        return;
    // The cached image is emptied before the movie is updated, so that a picture made from the old
    // settings is not left behind. The redraw at the end is delayed and tied to this object, so it
    // does not run if the window is destroyed first.
    clip->setWatermarkCacheImage(QImage());
    clip->updateMovieWatermarkImage();
    placeCropView();
    // The movie gets the new watermark on a later pass of the event loop; the frame after.
    QTimer::singleShot(10, this, [this] { flushPlayerImage(); });
}

void VideoEditWindowController::updateWatermarkFontImage()
{
    const auto clip = vcMovie();
    if (!clip)
        return;
    // The size has to be measured first, because the watermark is rebuilt in the next step. The
    // signal comes last, so that the width and height fields show the finished size.
    clip->setWatermarkTextDisplaySize(VCMovie::attributedTextSize(clip->watermarkAttributedText()));
    updateWatermarkImage();
    emit watermarkRectChanged();
}

void VideoEditWindowController::flushWatermarkType()
{
    // For changes that leave the position and size alone. The controls are refreshed first and the
    // image is rebuilt afterwards.
    emit watermarkTypeChanged();
    updateWatermarkImage();
}

void VideoEditWindowController::updateWatermarkRect()
{
    // For changes of position or size. The signal puts the stored numbers back into the fields, so
    // a width that was cut to fit shows its bounded value.
    emit watermarkRectChanged();
    placeCropView();
    updateWatermarkImage();
}

void VideoEditWindowController::updateWatermark()
{
    // Used after a reset, when anything about the watermark may have changed: the two calls cover
    // the number fields and the other controls, and the preview picture follows separately because
    // no signal updates it.
    updateWatermarkRect();
    flushWatermarkType();
    if (const auto clip = vcMovie())
        m_watermarkShowView->setShowImage(clip->watermarkImage());
}

bool VideoEditWindowController::videoEditCanUse() const
{
    // The picture view may be used only while the watermark is switched on and set to a picture.
    // Without a clip enableWatermark() is false, so that case is covered too.
    return enableWatermark() && watermarkType() == VCMovie::PictureWatermark;
}

void VideoEditWindowController::showColorPanel(const QColor &color)
{
    // setCurrentColor() would emit currentColorChanged and so write to the clip. Merely opening
    // the panel on a subtitle without a colour would then store the default as the clip's own. The
    // block lasts until the panel is on screen.
    const QSignalBlocker block(m_colorPanel);
    m_colorPanel->setCurrentColor(color);
    m_colorPanel->show();
    m_colorPanel->raise();
}

void VideoEditWindowController::showFontPanel(const QFont &font)
{
    // As with the colour panel, presetting the font must not count as a choice, or the default
    // subtitle font would be stored in the movie.
    const QSignalBlocker block(m_fontPanel);
    m_fontPanel->setCurrentFont(font);
    m_fontPanel->show();
    m_fontPanel->raise();
}

void VideoEditWindowController::panelFontChanged(const QFont &font)
{
    const auto clip = vcMovie();
    if (!clip)
        return;
    // The edit type is asked at the moment of the change, so a panel left open follows the user
    // from one tab to the other. With any other edit type the change is ignored.
    if (currentEditTypeIsString("watermark")) {
        clip->setWatermarkTextFont(font);
        updateWatermarkFontImage();
    } else if (currentEditTypeIsString("subtitle")) {
        if (const auto decoded = movie()) {
            // The font is passed on whole, which keeps the style and size picked in the panel.
            // setSubtitleFontName() would build a plain font from the family alone.
            decoded->setSubtitleFont(font);
            flushPlayerImage();
            flushSubtitleAttribute();
        }
    }
}

void VideoEditWindowController::panelColorChanged(const QColor &color)
{
    const auto clip = vcMovie();
    // An invalid colour is dropped here because the subtitle getter reads it as having no colour
    // of its own.
    if (!clip || !color.isValid())
        return;
    if (currentEditTypeIsString("watermark")) {
        clip->setWatermarkTextColor(color);
        // The text view has its own display of the font and colour. It has to be told about a
        // change made in the panel, or it would go on showing the old colour.
        m_watermarkTextController->updateTextMediaAttributes(clip->watermarkTextFont(), color);
        updateWatermarkFontImage();
    } else if (currentEditTypeIsString("subtitle")) {
        setSubtitleColor(color);
    }
}

// ---- subtitle

QVariantList VideoEditWindowController::subtitlePaths() const
{
    return m_subtitlePaths;
}

QString VideoEditWindowController::subtitlePath() const
{
    const auto clip = vcMovie();
    return clip ? clip->subtitlePath() : QString();
}

void VideoEditWindowController::setSubtitlePath(const QString &path)
{
    if (!vcMovie())
        return;
    // The marker is compared before the value is treated as a path, since the two share the item
    // data of one popup.
    if (path == QLatin1String(kLoadSubtitleAction))
        subtitleChooseFile();
    else
        openSubtitlePath(path);
    // Picking an entry has already moved the popup. This refresh puts it back on the clip's actual
    // file, which matters when the load entry was picked and no file has been chosen yet.
    flushSubtitleAttribute();
}

qulonglong VideoEditWindowController::subtitleEncoding() const
{
    const auto clip = vcMovie();
    return clip ? clip->subtitleEncoding() : 0;
}

void VideoEditWindowController::setSubtitleEncoding(qulonglong encoding)
{
    if (const auto clip = vcMovie())
        clip->setSubtitleEncoding(encoding);
}

void VideoEditWindowController::subtitleChooseEncoding()
{
    // Opens the clip's current file again, so that the text is read under the encoding just
    // stored.
    openSubtitlePath(subtitlePath());
    flushSubtitleAttribute();
}

void VideoEditWindowController::subtitleChooseFile()
{
    // The refresh has to come last: it looks for the clip's path in the list, so the file must be
    // opened and listed by then.
    chooseFile({ "srt", "ass", "smi", "sami" }, [this](const QString &path) {
        openSubtitlePath(path);
        addSubtitlePathToList(path);
        flushSubtitleAttribute();
    });
}

bool VideoEditWindowController::openSubtitlePath(const QString &path)
{
    const auto clip = vcMovie();
    if (!clip)
        return false;
    QString why;
    const bool opened = clip->openSubtitlePath(path, &why);
    flushPlayerImage();
    // The frame is redrawn whether or not the file opened. A message appears only when the clip
    // gives a reason; a failure without one is reported through the return value alone.
    if (!opened && !why.isEmpty()) {
        // open() returns at once, so the box lives on the heap and deletes itself when closed. A
        // local box would vanish as soon as this method ended.
        auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Velmora"),
            QStringLiteral("The subtitle file “%1” cannot be used.")
                .arg(QFileInfo(path).fileName()),
            QMessageBox::Ok, this);
        // The reason is turned into a sentence: "no lines found" is shown as "No lines found."
        box->setInformativeText(why.left(1).toUpper() + why.mid(1) + QLatin1Char('.'));
        box->setAccessibleName(QStringLiteral("Subtitle not used"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        box->open();
    }
    return opened;
}

void VideoEditWindowController::addSubtitlePathToList(const QString &path)
{
    // The keys are the ones the subtitleChanged handler reads: title is shown and object is the
    // item data. A path that is already listed is added again, and the handler selects the later
    // entry.
    m_subtitlePaths.append(
        QVariantMap { { "object", path }, { "title", QFileInfo(path).fileName() } });
}

QFont VideoEditWindowController::subtitleFontOrDefault() const
{
    // Either no movie or a movie without a font of its own leads to the default font. The name,
    // the size and the font panel all start from this result, so they agree with each other.
    const auto decoded = movie();
    if (const auto font = decoded ? decoded->subtitleFont() : std::nullopt)
        return *font;
    return LMMovieImage::defaultSubtitleFont();
}

QString VideoEditWindowController::subtitleFontName() const
{
    return subtitleFontOrDefault().family();
}

void VideoEditWindowController::setSubtitleFontName(const QString &name)
{
    const auto decoded = movie();
    // QFont accepts an unknown family and quietly substitutes another one, so the name is checked
    // against the installed families first.
    if (!decoded || !QFontDatabase::families().contains(name))
        return;
    QFont font(name);
    // A font built from a name has a default size, so the present size is carried over. It is read
    // before the movie gets the new font. Bold and italic are not carried over.
    font.setPointSize(subtitleFontSize());
    decoded->setSubtitleFont(font);
    flushPlayerImage();
    flushSubtitleAttribute();
}

int VideoEditWindowController::subtitleFontSize() const
{
    // A fractional size is cut for the whole number field: 18.5 points is reported as 18.
    return int(subtitleFontOrDefault().pointSizeF());
}

void VideoEditWindowController::setSubtitleFontSize(int size)
{
    const auto decoded = movie();
    // QFont requires a point size above zero, so other values are ignored and the font stays as it
    // is.
    if (!decoded || size <= 0)
        return;
    // Starts from the present font, so the family and style survive a change of size.
    QFont font = subtitleFontOrDefault();
    font.setPointSize(size);
    decoded->setSubtitleFont(font);
    flushPlayerImage();
    flushSubtitleAttribute();
}

QColor VideoEditWindowController::subtitleColor() const
{
    // What the engine draws without a colour of the clip's.
    const auto decoded = movie();
    // An invalid colour means the movie has none of its own. It is replaced here, so the button's
    // swatch and the colour panel get a real colour to show.
    const QColor colour = decoded ? decoded->subtitleColor() : QColor();
    return colour.isValid() ? colour : LMMovieImage::defaultSubtitleColor();
}

void VideoEditWindowController::setSubtitleColor(const QColor &color)
{
    if (const auto decoded = movie()) {
        decoded->setSubtitleColor(color);
        flushPlayerImage();
        flushSubtitleAttribute();
    }
}

float VideoEditWindowController::subtitlePosition() const
{
    const auto decoded = movie();
    return decoded ? decoded->subtitlePosition() : 0.0f;
}

void VideoEditWindowController::setSubtitlePosition(float position)
{
    if (const auto decoded = movie()) {
        // The movie holds a fraction from 0 to 1 for the slider's 0 to 100. The frame is redrawn
        // at each step, so the subtitle moves along with the slider.
        decoded->setSubtitlePosition(position);
        flushPlayerImage();
        flushSubtitleAttribute();
    }
}

void VideoEditWindowController::flushSubtitleAttribute()
{
    // The handler of this signal reads the settings again through the getters, so it must be sent
    // after the clip and the movie have been written.
    emit subtitleChanged();
}
