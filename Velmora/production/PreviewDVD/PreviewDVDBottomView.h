#pragma once

#include <QWidget>

// The background of the preview window's control strip: a grey gradient from top to bottom
// under a dark line along the top edge. GUI thread only.
class PreviewDVDBottomView : public QWidget
{
public:
    explicit PreviewDVDBottomView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
