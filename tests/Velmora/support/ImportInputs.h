#pragma once

#include "TestSupport.h"

#include <View/SlideshowView/RenderEditWndCtrl.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>
#include <QTest>

// What a person might hand any import: camera photos turned by their EXIF tag, a 16-bit PNG,
// a picture bomb, a text file named as a picture and a sound too short to use; each made once.
namespace ImportInputs {

inline QString sixteenBitPng()
{
    return TestSupport::mediaFixture(QStringLiteral("velmora-16bit.png"),
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc2=size=640x480:rate=1"), QStringLiteral("-frames:v"),
            QStringLiteral("1"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb48be") });
}

inline QString shortSound()
{
    return TestSupport::mediaFixture(QStringLiteral("velmora-sine-0.3s.wav"),
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:sample_rate=48000:duration=0.3") });
}

inline QString textNamedAsPicture()
{
    return TestSupport::inputFixture(
        QStringLiteral("notes-not-a-picture.png"), "plain text, not a picture\n");
}

// The photos a slideshow takes, in order.
inline QStringList photos()
{
    return { TestSupport::cameraPhoto(6000, 4000, 6), TestSupport::cameraPhoto(8000, 6000, 6),
        sixteenBitPng() };
}

// photos() with the two files named as pictures that no picture import takes between them,
// and, unless withSound is false, the short sound (which a picture panel does not list).
inline QStringList mixed(bool withSound = true)
{
    const QStringList taken = photos();
    QStringList files { taken[0],
        TestSupport::badInput(QStringLiteral("F13-png-5800x5600-124MiB.png")), taken[1],
        textNamedAsPicture(), taken[2] };
    if (withSound)
        files << shortSound();
    return files;
}

// What every picture import says of the files of mixed() it leaves out.
inline QString picturesLeftOut(bool withSound = true)
{
    QString text = QStringLiteral("“F13-png-5800x5600-124MiB.png”: a picture too large to read "
                                  "(5800 × 5600 pixels)\n"
                                  "“notes-not-a-picture.png”: not a picture");
    if (withSound)
        text += QStringLiteral("\n“velmora-sine-0.3s.wav”: not a picture");
    return text;
}

// The visible file panel, once it shows.
inline QFileDialog *shownPanel()
{
    QFileDialog *panel = nullptr;
    TestSupport::eventually(
        [&panel] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<QFileDialog *>(top); dialog && dialog->isVisible())
                    panel = dialog;
            }
            return panel != nullptr;
        },
        TestSupport::Between::ProcessEvents);
    return panel;
}

// Names the files in the panel's name field, each in quotes, and presses its accept button
// (the panel takes typed names through FilePanelNames, folder listing loaded or not).
inline void chooseInPanel(QFileDialog *panel, const QStringList &paths)
{
    QStringList quoted;
    for (const QString &path : paths)
        quoted << QLatin1Char('"') + path + QLatin1Char('"');
    auto *field = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    auto *buttons = panel->findChild<QDialogButtonBox *>();
    if (!field || !buttons)
        return;
    field->setText(quoted.join(QLatin1Char(' ')));
    for (QAbstractButton *button : buttons->buttons())
        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
            button->click();
}

// The message box that is modal once it shows, or null.
inline QMessageBox *shownMessage()
{
    QMessageBox *box = nullptr;
    TestSupport::eventually(
        [&box] { return (box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())); },
        TestSupport::Between::ProcessEvents);
    return box;
}

// Presses the button of the slideshow editor's question about a slideshow without photos,
// when it is up.
inline void answerEmptySlideshowQuestion(RenderEditWndCtrl &editor, const QString &answer)
{
    if (QMessageBox *question = editor.emptySlideshowQuestion()) {
        for (QAbstractButton *button : question->buttons())
            if (button->text() == answer)
                button->click();
    }
}

} // namespace ImportInputs
