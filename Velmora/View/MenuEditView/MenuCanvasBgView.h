#pragma once

#include <QWidget>

#include <functional>

// The dark backdrop behind the menu canvas. Files dropped on it are never imported: the
// drop is accepted and answered, on a later turn of the event loop, by the explanation
// alert that the editor chooses by its selection. No copy is offered while a modal window
// is open. GUI thread only.
class MenuCanvasBgView : public QWidget
{
    Q_OBJECT
public:
    explicit MenuCanvasBgView(QWidget *parent = nullptr);
    ~MenuCanvasBgView() override;

    // Called for each accepted drop; set by the editor's controller.
    std::function<void()> onFilesDropped;
    // Whether a drag over the view is offered the copy operation now.
    static bool acceptsDrops();

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};
