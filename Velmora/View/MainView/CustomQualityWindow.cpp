/*
 * Shows a size in three linked forms, a typed field, a slider and a range text, and reports what
 * the user changes through signals. Values come in through showValues, which remembers the size
 * shown; commitField compares the field with that size to tell a real edit from a mere loss of
 * focus. The owner is expected to answer an edit with a new showValues call.
 */
#include "View/MainView/CustomQualityWindow.h"

#include "AppExtention/CustomDigitFomatter.h"
#include "AppExtention/IntToStringTransformer.h"
#include "AppTheme/AccessiblePurpose.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <limits>

namespace {

// QSlider works in int, so a larger 64-bit size is held at the int limits instead of wrapping
// round.
int sliderInt(int64_t megabytes)
{
    return int(std::clamp<int64_t>(
        megabytes, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Goes through the same clamp as the slider, so the field and the slider agree even at the limits.
QString megabytesText(int64_t megabytes)
{
    return IntToStringTransformer().transformedValue(sliderInt(megabytes)).toString();
}

} // namespace

CustomQualityWindow::CustomQualityWindow(QWidget *parent)
    : QDialog(parent)
    , m_field(new QLineEdit)
    , m_slider(new QSlider(Qt::Horizontal))
    , m_bitrate(new QLabel)
    , m_range(new QLabel)
    , m_ok(new QPushButton(QStringLiteral("OK")))
    , m_digits(new CustomDigitFomatter(this))
{
    setWindowTitle(QStringLiteral("Custom Size"));
    setAccessibleName(windowTitle());
    setWindowModality(Qt::ApplicationModal);

    auto *sizeLabel = new QLabel(QStringLiteral("Size:"));
    sizeLabel->setAccessibleName(sizeLabel->text());
    sizeLabel->setBuddy(m_field);
    auto *unit = new QLabel(QStringLiteral("MB"));
    unit->setAccessibleName(unit->text());
    m_field->setAccessibleName(QStringLiteral("Size in MB"));
    m_field->setAlignment(Qt::AlignRight);
    m_digits->attachToField(m_field);
    m_slider->setAccessibleName(QStringLiteral("Size"));
    AccessiblePurpose::nameValueLabel(m_bitrate, QStringLiteral("Bit rate"));
    AccessiblePurpose::nameValueLabel(m_range, QStringLiteral("Size range"));
    m_ok->setAccessibleName(m_ok->text());
    // Return in the dialog presses OK.
    m_ok->setDefault(true);

    auto *layout = new QGridLayout(this);
    layout->addWidget(sizeLabel, 0, 0);
    layout->addWidget(m_field, 0, 1);
    layout->addWidget(unit, 0, 2);
    layout->addWidget(m_bitrate, 0, 3, Qt::AlignRight);
    layout->addWidget(m_slider, 1, 0, 1, 4);
    layout->addWidget(m_range, 2, 0, 1, 3);
    layout->addWidget(m_ok, 2, 3, Qt::AlignRight);
    layout->setColumnStretch(1, 1);
    setMinimumWidth(360);

    connect(m_field, &QLineEdit::editingFinished, this, &CustomQualityWindow::commitField);
    connect(m_slider, &QSlider::valueChanged, this,
        [this](int megabytes) { emit sliderMoved(megabytes); });
    // OK does not close the dialog by itself; it only reports the press, and the receiver ends the
    // dialog.
    connect(m_ok, &QPushButton::clicked, this, [this] { emit okPressed(); });
}

void CustomQualityWindow::showValues(
    int64_t minimum, int64_t maximum, int64_t value, const QString &bitrate)
{
    m_shownValue = value;
    {
        // A new range or value makes the slider emit valueChanged, which would go out as
        // sliderMoved and look like a user's edit.
        const QSignalBlocker block(m_slider);
        m_slider->setRange(sliderInt(minimum), sliderInt(maximum));
        m_slider->setValue(sliderInt(value));
    }
    // Whole MB, typed as digits: as many as the range's top has, at least the formatter's 4.
    m_digits->setMaxLength(std::max<int>(4, int(megabytesText(maximum).size())));
    // setText does not emit editingFinished, so the field needs no signal blocker.
    m_field->setText(megabytesText(value));
    m_bitrate->setText(bitrate);
    m_range->setText(
        QStringLiteral("%1 to %2 MB").arg(megabytesText(minimum), megabytesText(maximum)));
}

void CustomQualityWindow::commitField()
{
    // editingFinished also comes when the field loses focus, and done commits once more; text
    // equal to the size shown is therefore not reported.
    if (m_field->text() == megabytesText(m_shownValue))
        return;
    // The formatter lets only digits in; an emptied field is no number.
    if (m_field->text().trimmed().isEmpty()) {
        m_field->setText(megabytesText(m_shownValue));
        return;
    }
    emit fieldEdited(IntToStringTransformer().reverseTransformedValue(m_field->text()).toDouble());
}

void CustomQualityWindow::done(int result)
{
    // A field edit not yet committed counts before the dialog ends.
    commitField();
    QDialog::done(result);
    // Sent after the base call, so receivers find the dialog already hidden and its result set.
    emit closed();
}
