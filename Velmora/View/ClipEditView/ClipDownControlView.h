#pragma once

#include <QWidget>

// The ground of the chapter-marker editor's control bar under the timeline: a vertical
// gradient from grey 0.16 at the top to 0.14 at the bottom, then two lines across its width
// along the top edge, a dark one (0.03) on the top row and a lighter one (0.18) under it. It
// draws only; a click on it reaches the editor, which ends the marker field's editing.
class ClipDownControlView : public QWidget
{
    Q_OBJECT

public:
    explicit ClipDownControlView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
