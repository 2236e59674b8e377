#pragma once

#include <QWidget>

// The play mode dialog's backing behind the play switches: flat grey 0.17, opaque.
class PlayModeBgView : public QWidget
{
    Q_OBJECT

public:
    explicit PlayModeBgView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
