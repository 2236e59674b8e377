#pragma once

// The open project the menu dialog tests work on: a disc of two pages (the second a sub-menu
// page) set as the application's project, a plain window that carries the sheets, and the
// project before put back afterwards.

#include <AppExtention/Convert/BackPictureItem.h>
#include <AppExtention/Convert/BackgroundRenderData.h>
#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDResource.h>
#include <AppExtention/Convert/DataResource.h>
#include <AppExtention/Function/ControllerFunction.h>
#include <AppExtention/Function/ProjectRoots.h>

#include "TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace MenuDialogsFixtures {

// A 440 Hz sine of that many seconds, 48 kHz, as 16-bit PCM WAV.
inline QString musicOf(double seconds)
{
    return TestSupport::mediaFixture(QStringLiteral("menu-music-%1.wav").arg(seconds),
        { "-f", "lavfi", "-i",
            QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds), "-c:a",
            "pcm_s16le" });
}

// A slideshow background of two pictures, 2.0 s each with a 0.6 s transition: 4.6 s, which
// sets the page's length.
inline std::shared_ptr<BackgroundRenderData> slideshowOf4_6Seconds()
{
    auto drawer = BackgroundRenderData::defaultDrawer();
    drawer->setImageItemArray(
        { std::make_shared<BackPictureItem>(), std::make_shared<BackPictureItem>() });
    drawer->setEveryImageDuration(2.0);
    drawer->setEveryRenderDuration(0.6);
    drawer->setUseRenderDurAsMenuDur(true);
    return drawer;
}

// A test pattern picture of that size as PNG.
inline QString pictureOf(int width, int height)
{
    return TestSupport::mediaFixture(
        QStringLiteral("menu-picture-%1x%2.png").arg(width).arg(height),
        { "-f", "lavfi", "-i", QStringLiteral("testsrc=size=%1x%2").arg(width).arg(height),
            "-frames:v", "1" });
}

// The message box shown now, or null.
inline QMessageBox *shownMessageBox()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

inline void expectRect(const QRectF &actual, const QRectF &expected, double tolerance = 0.01)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
    EXPECT_NEAR(actual.width(), expected.width(), tolerance);
    EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}

// What a person does to a one-line field: a click into it, everything selected, the text
// typed, and Return.
inline void typeAndReturn(QWidget *field, const QString &text)
{
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() / 3, field->height() / 2));
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// The widget takes the keyboard focus as Tab gives it, then the keys are pressed.
inline void pressKeys(QWidget *widget, std::initializer_list<Qt::Key> keys)
{
    widget->setFocus(Qt::TabFocusReason);
    for (const Qt::Key key : keys)
        QTest::keyClick(widget, key);
}

} // namespace MenuDialogsFixtures

class MenuDialogsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_before = ControllerFunction::appDelegate().snapshot();
        dvd = std::make_shared<DVDResource>();
        first = std::make_shared<DVDPage>();
        second = std::make_shared<DVDPage>();
        second->setIsSubPage(true);
        dvd->setPageArray({ first, second });
        ControllerFunction::appDelegate().setRoots({ dvd, std::make_shared<DataResource>() });
        ControllerFunction::appDelegate().setDocumentEdited(false);
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        ControllerFunction::appDelegate().setRoots(m_before);
    }

    static bool edited() { return ControllerFunction::appDelegate().isDocumentEdited(); }
    static bool settled(const std::function<bool()> &condition)
    {
        return TestSupport::eventually(condition, TestSupport::Between::ProcessEvents);
    }
    // Chooses the popup's entry as the popup's menu does.
    static void choose(QComboBox *popup, const QString &title)
    {
        const int index = popup->findText(title);
        ASSERT_GE(index, 0) << title.toStdString();
        popup->setCurrentIndex(index);
        emit popup->activated(index);
    }
    // Saves the widget as it is drawn into build/screenshots/NAME.png for review.
    static void screenshot(QWidget *widget, const QString &name)
    {
        const QString folder = TestSupport::buildDir() + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(widget->grab().save(folder + QLatin1Char('/') + name + ".png"));
    }

    std::shared_ptr<DVDResource> dvd;
    std::shared_ptr<DVDPage> first;
    std::shared_ptr<DVDPage> second;
    std::unique_ptr<QWidget> window;

private:
    ProjectRoots::Snapshot m_before;
};
