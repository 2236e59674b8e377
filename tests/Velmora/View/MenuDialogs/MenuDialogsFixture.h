#pragma once

// The open project the menu dialog tests work on: a disc of two pages (the second a sub-menu
// page) set as the application's project, a plain window that carries the sheets, and the
// project before put back afterwards.

#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDResource.h>
#include <AppExtention/Convert/DataResource.h>
#include <AppExtention/Function/ControllerFunction.h>
#include <AppExtention/Function/ProjectRoots.h>

#include "TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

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
