#pragma once

#include <QWidget>

// A flat background of the music window, behind its buttons: grey 0.17.
class AudioEditBgView : public QWidget
{
    Q_OBJECT

public:
    explicit AudioEditBgView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
