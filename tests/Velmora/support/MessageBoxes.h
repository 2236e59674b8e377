#pragma once

#include <QAbstractButton>
#include <QMessageBox>

#include <gtest/gtest.h>

// Clicks the box's button of that text, as a person would; a failure when there is none.
inline void pressButton(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons())
        if (button->text() == text) {
            button->click();
            return;
        }
    ADD_FAILURE() << "no button " << text.toStdString();
}
