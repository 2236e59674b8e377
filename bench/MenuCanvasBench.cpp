// One repaint of the menu canvas: an 854 x 480 page of twelve title thumbnails with shadows
// over a background slideshow, drawn by the page's own drawing at the still time, with one
// item selected (outline, handles, the item bar). Prints the median and the slowest of the
// runs, in milliseconds, against the goal of 16 ms a repaint (a drag at 60 frames a second):
// with shadows, with the selected item resized before each repaint (its shadow rendered
// again), and without shadows.
//
//   menu-canvas-bench [--runs N]

#include <AppExtention/Convert/BackPictureItem.h>
#include <AppExtention/Convert/BackgroundRenderData.h>
#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageItem.h>
#include <AppExtention/Convert/DVDResource.h>
#include <AppExtention/Function/ControllerFunction.h>
#include <AppExtention/Function/ProjectRoots.h>
#include <Controller/MenuEditViewControllerImp.h>
#include <View/MenuEditView/MenuEditCanvasView.h>
#include <View/MenuEditView/MenuEditShapeView.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

QImage gradient(int width, int height, const QColor &from, const QColor &to)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient fill(0, 0, width, height);
    fill.setColorAt(0, from);
    fill.setColorAt(1, to);
    painter.fillRect(image.rect(), fill);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 60;
    const QStringList args = app.arguments();
    if (const auto at = args.indexOf(QStringLiteral("--runs")); at >= 0 && at + 1 < args.size())
        runs = std::max(1, args[at + 1].toInt());

    auto dvd = std::make_shared<DVDResource>();
    dvd->setAspectType(1);
    ControllerFunction::appDelegate().setDvd(dvd);
    auto page = std::make_shared<DVDPage>();
    DVDPage::ItemList items;
    for (int i = 0; i < 12; ++i) {
        auto item = std::make_shared<DVDPageItem>();
        item->setType(DVDPageItem::Title);
        item->setFrame(QRectF(20 + (i % 4) * 210, 20 + (i / 4) * 150, 180, 120));
        item->setMenuStaticImage(gradient(360, 240, QColor::fromHsv(i * 30, 200, 220), Qt::black));
        item->setUseStaticImage(true);
        item->setHasShadow(true);
        item->setShadowOffsetValue(6);
        item->setShadowBlursizeValue(8);
        item->setShadowAngleValue(315);
        item->setShadowColor(QColor(0, 0, 0, 180));
        items.push_back(item);
    }
    page->setItemArray(items);
    auto slideshow = BackgroundRenderData::defaultDrawer();
    BackgroundRenderData::PictureList pictures;
    for (int i = 0; i < 2; ++i) {
        auto picture = std::make_shared<BackPictureItem>();
        picture->setPreviewImage16_9(gradient(854, 480, QColor(30, 60, 90 + 60 * i), Qt::black));
        picture->setPreviewImage4_3(gradient(640, 480, QColor(30, 60, 90 + 60 * i), Qt::black));
        pictures.push_back(picture);
    }
    slideshow->setImageItemArray(pictures);
    page->setMenu_drawer(slideshow);
    page->setUse_menu_drawer(true);
    dvd->setPageArray({ page });

    MenuEditViewControllerImp controller;
    controller.canvasView()->resize(870, 496);
    controller.flushDVDPageEditWhenOpen();
    controller.shapeView()->setSelectedItemArray({ items[5] });
    controller.shapeViewSelectionUpdate();

    const auto measure = [&](const char *what, const std::function<void(int)> &beforeRepaint) {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            if (beforeRepaint)
                beforeRepaint(i);
            QElapsedTimer timer;
            timer.start();
            const QPixmap shot = controller.canvasView()->grab();
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
            if (shot.isNull())
                return false;
        }
        std::sort(times.begin(), times.end());
        std::printf("menu canvas repaint (854x480, 12 items, slideshow background, %s): runs %d  "
                    "median %.3f ms  slowest %.3f ms  (goal <= 16 ms)\n",
            what, runs, times[times.size() / 2], times.back());
        return true;
    };
    if (!measure("shadows", {}))
        return 1;
    // A resize drag: the selected item's size, and so its shadow, changes before every repaint.
    const QRectF selected = items[5]->frame();
    if (!measure("shadows, one item resized each repaint",
            [&](int i) { items[5]->setFrame(selected.adjusted(0, 0, 1 + i % 200, 1 + i % 100)); }))
        return 1;
    items[5]->setFrame(selected);
    // The same page without shadows, to tell the blur's share.
    for (const auto &item : items)
        item->setHasShadow(false);
    return measure("no shadows", {}) ? 0 : 1;
}
