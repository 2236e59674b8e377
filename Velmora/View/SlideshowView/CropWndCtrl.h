#pragma once

#include "View/SlideshowView/CropFrameViewDelegate.h"

#include <graphics/CIImage.h>

#include <QDialog>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <memory>

class CropBackgroundView;
class CropFrameView;
class CropItem;
class QLineEdit;
class QPushButton;

// The crop sheet of the slideshow editor: the whole photo with a movable, resizable crop
// frame over it and the crop's width and height in pixels of the full-size photo. Every
// change is written at once into the photo's CropItem (fractions, y up); there is no cancel,
// and the item always holds whole source pixels. GUI thread only.
class CropWndCtrl : public QDialog, public CropFrameViewDelegate
{
    Q_OBJECT
public:
    explicit CropWndCtrl(QWidget *parent = nullptr);
    ~CropWndCtrl() override;

    void setWndSheetedWindow(QWidget *window);
    // Opens the sheet on the photo (its working copy), its full-size pixel size and its
    // crop, and returns once it has closed.
    void startEdittingImage(
        const Platform::CIImage &image, const QSizeF &size, const std::shared_ptr<CropItem> &crop);
    bool bDidChange() const { return m_didChange; }

    void reset();
    void done(int result) override;
    void controlTextDidBeginEditing(QLineEdit *field);
    void controlTextDidEndEditing(QLineEdit *field);
    void updateCropRatioRectInformation() override;
    void syncCropItem();
    void updateCropFrame();
    // The picture drawn at that size.
    static QImage imageFromCIImage(const Platform::CIImage &image, const QSizeF &size);

    CropBackgroundView *cropBackgroundView() const { return m_background; }
    CropFrameView *cropFrameView() const { return m_frame; }
    QLineEdit *widthField() const { return m_edtCropW; }
    QLineEdit *heightField() const { return m_edtCropH; }
    // The offsets, kept as text in the same form as the shown fields; not shown.
    QLineEdit *xField() const { return m_edtCropX; }
    QLineEdit *yField() const { return m_edtCropY; }
    QPushButton *resetButton() const { return m_reset; }
    QPushButton *doneButton() const { return m_done; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void forget();

    bool m_didChange = false;
    CropBackgroundView *m_background;
    CropFrameView *m_frame;
    QLineEdit *m_edtCropW;
    QLineEdit *m_edtCropH;
    QLineEdit *m_edtCropX; // child, hidden
    QLineEdit *m_edtCropY; // child, hidden
    QPushButton *m_reset;
    QPushButton *m_done;
    Platform::CIImage m_sourceImage;
    QImage m_croppedImage;
    std::shared_ptr<CropItem> m_cropItem;
    QSizeF m_sourceSize; // pixels
    QString m_tempStringValue;
};
