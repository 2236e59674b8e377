/*
 * Builds a one-page project around the given items and drives the page editor through its shape
 * view, so a test can select, drag and then read back the page, the edited flag and the alerts.
 * Constructing an Editor installs a fresh disc root, puts the page in it, and only then has the
 * controller load it. The root and the edited flag belong to the application delegate, so two
 * Editors alive at once would share them.
 */
#pragma once

// The menu page editor on an open project of one page whose items a test gives: the real
// controller with its canvas at 870 x 496 (one design unit per pixel at 16:9), alerts
// recorded instead of shown.

#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageItem.h>
#include <AppExtention/Convert/DVDResource.h>
#include <AppExtention/Function/ControllerFunction.h>
#include <AppExtention/Function/ProjectRoots.h>
#include <Controller/MenuEditViewControllerImp.h>
#include <View/MenuEditView/MenuEditCanvasView.h>
#include <View/MenuEditView/MenuEditShapeView.h>

#include "support/MenuFixtures.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace MenuEditorFixtures {

using ItemList = std::vector<std::shared_ptr<DVDPageItem>>;

inline std::shared_ptr<DVDPageItem> item(int64_t type, const QRectF &frame, bool useFrame = false)
{
    auto made = std::make_shared<DVDPageItem>();
    made->setType(type);
    made->setFrame(frame);
    made->setUseFrame(useFrame);
    return made;
}

struct Alert
{
    QString message;
    QString defaultButton;
};

class Editor
{
public:
    explicit Editor(int64_t aspect, ItemList items = {})
        : m_project(aspect)
        , page(std::make_shared<DVDPage>())
    {
        ControllerFunction::appDelegate().dvd()->setPageArray({ page });
        ControllerFunction::appDelegate().setDocumentEdited(false);
        page->setItemArray(std::move(items));
        controller.setAlertPresenter(
            [this](const QString &message, const QString &button, std::function<void()> run) {
                alerts.push_back({ message, button });
                // Kept, not run: the test calls onDefault to stand for pressing the default
                // button. A later alert replaces it, while alerts keeps them all.
                onDefault = std::move(run);
            });
        controller.canvasView()->resize(aspect == 0 ? 656 : 870, 496);
        controller.flushDVDPageEditWhenOpen();
    }

    MenuEditShapeView &shape() const { return *controller.shapeView(); }
    std::shared_ptr<DVDResource> dvd() const { return ControllerFunction::appDelegate().dvd(); }
    bool edited() const { return ControllerFunction::appDelegate().isDocumentEdited(); }
    void clearEdited() const { ControllerFunction::appDelegate().setDocumentEdited(false); }
    void select(ItemList items) const
    {
        // The selection is set on the view directly, so the controller is told in a separate call.
        shape().setSelectedItemArray(std::move(items));
        controller.shapeViewSelectionUpdate();
    }
    // A press, moves through the points and a release, in design units.
    void drag(const QPointF &from, const std::vector<QPointF> &through, bool toggle = false) const
    {
        shape().pressAt(from, toggle);
        QPointF last = from;
        for (const QPointF &point : through) {
            shape().dragTo(point);
            last = point;
        }
        // Releases at the last point visited; with no points that is from, which makes a plain
        // click.
        shape().releaseAt(last);
    }

private:
    // Declared before controller, so the disc root is in place before the controller is
    // constructed and is put back only after it is destroyed.
    MenuFixtures::ProjectAspect m_project;

public:
    std::shared_ptr<DVDPage> page;
    mutable MenuEditViewControllerImp controller;
    std::vector<Alert> alerts;
    std::function<void()> onDefault;
};

} // namespace MenuEditorFixtures
