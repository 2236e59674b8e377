#pragma once

#include <QDialog>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class BackPicTableView;
class BackPictureItem;
class BgPictureCanvasView;
class DVDLibraryResource;
class DVDMenuBackgroundResource;
class DVDPage;
class DVDResource;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFileDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabWidget;
class QTimer;
class BackgroundRenderData;
class MultiBackPicturePreviewView;
class SingleBackgroundView;

// The background picture sheet of one menu page: a template background or a picture of the
// user's own, cut by the crop canvas, or the page's picture slideshow. It edits copies of
// its own; Apply writes them to the page, Apply to all to every page, Cancel drops them.
// An own picture is read on a worker thread and refused when it cannot be read.
class BackgroundPictureWindowController : public QDialog
{
public:
    struct GridLayout
    {
        QList<QRect> cells;
        float height = 0;
    };
    // The template grid for n cells of 100 x 90 in a scroll area of content size W x H.
    static GridLayout layoutFrameView(int n, float width, float height);

    explicit BackgroundPictureWindowController(QWidget *parent = nullptr);
    ~BackgroundPictureWindowController() override;

    // Loads the page and opens the dialog as a sheet on parent; the template grid is made
    // from library on first use. Returns at once.
    void showForPage(std::shared_ptr<DVDResource> dvd, std::shared_ptr<DVDPage> page,
        std::shared_ptr<DVDLibraryResource> library, QWidget *parent);

    // Reads the picture on a worker thread and shows it with its whole 16:9 region.
    void choosePicturePath(const QString &path);
    bool isLoading() const { return m_loading || m_importing; }
    void chooseTemplate(const std::shared_ptr<DVDMenuBackgroundResource> &source);
    void setUseLocal(bool useLocal);
    void setUseSliderShow(bool useSliderShow);
    void applyAction();
    void applyToAllAction();

    // The slideshow tab. Durations are seconds; a custom picture time is kept to 0.5 ... 10,
    // a custom transition time to 0 ... 4.
    static constexpr double shortestPictureTime = 0.5;
    static constexpr double longestPictureTime = 10;
    static constexpr double longestTransitionTime = 4;
    // A picture file as a slideshow picture with its 4:3 and 16:9 centre crops; null when the
    // file cannot be read as a picture (with why in *reason when given). Safe on any thread.
    static std::shared_ptr<BackPictureItem> createImageDataWithPath(
        const QString &path, QString *reason = nullptr);
    // The largest region of size's aspect centred in the picture, scaled to size.
    static QImage imageWithPath(const QImage &picture, const QSize &size);
    // Reads the pictures on a worker thread and inserts those that can be read, in order, at
    // index (the end when it is out of the list).
    // An import that lasts longer than importSheetDelay milliseconds shows the progress
    // sheet, whose Cancel (or closing the dialog) drops the whole import.
    void importImageDataFromFile(const QStringList &paths, int index);
    void setImportSheetDelay(int milliseconds) { m_importSheetDelay = milliseconds; }
    void cancelImport();
    QDialog *importPhotoWindow() const { return m_importPhotoWindow; }
    QProgressBar *importPhotoProgress() const { return m_importPhotoProgress; }
    QPushButton *importCancelButton() const { return m_importCancel; }
    void setImageDuration(double seconds);
    void setRenderDuration(double seconds);
    void setRenderName(const QString &name);
    // Deletes the selected picture; the selection moves to the next one.
    void deleteSelectedPicture();
    // Whether the Delete command can run: a picture is selected and no import runs.
    bool validateDeleteCommand() const;
    double totalPreviewTime() const;
    // The preview: plays the slideshow on a 0.05 s timer until its end; every change of a
    // setting or of the list stops it.
    void play();
    void stop();
    bool isPlay() const { return m_isPlay; }
    // "00:00:03/00:00:17": the preview time and the whole slideshow.
    QString playerTimeString() const;
    MultiBackPicturePreviewView *previewView() const { return m_previewView; }
    QPushButton *previewPlayButton() const { return m_previewPlay; }
    const std::vector<std::shared_ptr<BackPictureItem>> &multiSourceArray() const
    {
        return m_multiSourceArray;
    }
    double everyImageDuration() const { return m_imageDuration; }
    double everyRenderDuration() const { return m_renderDuration; }
    QString renderName() const { return m_renderName; }
    QComboBox *renderPopUpBtn() const { return m_renderPopUpBtn; }
    QComboBox *imageDurationPopBtn() const { return m_imageDurationPopBtn; }
    QDoubleSpinBox *customImageDurationField() const { return m_customImageDuration; }
    QComboBox *transDurationPopBtn() const { return m_transDurationPopBtn; }
    QDoubleSpinBox *customTransDurationField() const { return m_customTransDuration; }
    BackPicTableView *listTableView() const { return m_listView; }
    QScrollArea *listScrollView() const { return m_listScroll; }

    // The picture list's side of the slideshow: the selection (null for none), where the
    // next imported pictures go (-1 for none) and the list's own changes of the pictures.
    std::shared_ptr<BackPictureItem> selectedImageItem() const { return m_selectedImageItem; }
    // Selects the picture, or the first one for null; stops the preview and shows it.
    void b_selectBackImageItem(const std::shared_ptr<BackPictureItem> &item);
    // Before the selected picture is removed: the selection moves to the next picture, or
    // the one before when it is the last, or to none.
    void b_selectNextImageDataWhenDelete();
    // After the list changed: no insertion index, the preview stopped.
    void b_imageSourceHasChanged();
    int insertIndex() const { return m_insertIndex; }
    void setInsertIndex(int index) { m_insertIndex = index; }
    bool isImporting() const { return m_importing; }
    void replaceMultiSourceArray(std::vector<std::shared_ptr<BackPictureItem>> pictures);
    QPushButton *addPicturesButton() const { return m_addPictures; }
    QPushButton *deletePictureButton() const { return m_deletePicture; }

    bool useLocal() const { return m_useLocal; }
    bool useSliderShow() const { return m_useSliderShow; }
    QString localPath() const { return m_localPath; }
    std::shared_ptr<DVDMenuBackgroundResource> templateSource() const { return m_templateSource; }
    std::shared_ptr<DVDMenuBackgroundResource> localPicResource() const
    {
        return m_localPicResource;
    }
    QRectF imageCanvasRect() const;
    QRectF imageCropRect() const;
    BgPictureCanvasView *canvasView() const { return m_canvasView; }
    QList<SingleBackgroundView *> templateCells() const { return m_cells; }
    QScrollArea *templateScrollArea() const { return m_scroll; }
    QRadioButton *templateChoice() const { return m_templateChoice; }
    QRadioButton *localChoice() const { return m_localChoice; }
    QCheckBox *slideshowBox() const { return m_slideshowBox; }
    QPushButton *choosePictureButton() const { return m_choosePicture; }
    QPushButton *applyButton() const { return m_applyButton; }
    QPushButton *applyToAllButton() const { return m_applyToAllButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QFileDialog *openPanel() const { return m_openPanel; }
    QFileDialog *importPanel() const { return m_importPanel; }
    QTabWidget *imageModeTabView() const { return m_tabs; }
    // The template cell the grid's keys act on; -1 without one.
    int currentTemplateCell() const { return m_currentCell; }

protected:
    // The template grid's tile keys (TileKeys): the arrows move the current cell, Space or
    // Return click it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setCurrentTemplateCell(int index);
    QWidget *buildPictureTab();
    QWidget *buildSlideshowTab();
    void buildImportSheet();
    void connectControls();
    void loadTemplatePictureResource(const std::shared_ptr<DVDLibraryResource> &library);
    void updateSettingWhenPageChanged();
    void flushCanvasImageWhenChanged(const QImage &image);
    void refreshGrid();
    std::shared_ptr<DVDMenuBackgroundResource> chosenResource() const;
    bool refuseEmptySlideshow();
    void writeToPage(DVDPage &page);
    void windowDidClose();
    void loadSlideshow();
    void selectDuration(QComboBox *popup, QDoubleSpinBox *custom, double seconds);
    void reloadTableView();
    void flushSlideshowLabel();
    void reloadTableViewAndSelectionAfterImport();
    void updateBackPreviewImage();
    void flushPlayButton();
    void flushDeleteCommand();
    void openImportWindow();
    void closeImportWindow();

    std::shared_ptr<DVDResource> m_dvd;
    std::shared_ptr<DVDPage> m_page;
    std::shared_ptr<DVDLibraryResource> m_library;
    std::shared_ptr<DVDMenuBackgroundResource> m_templateSource;
    std::shared_ptr<DVDMenuBackgroundResource> m_localPicResource;
    QString m_localPath;
    bool m_useLocal = false;
    bool m_useSliderShow = false;
    bool m_loading = false;
    std::vector<std::shared_ptr<BackPictureItem>> m_multiSourceArray;
    std::shared_ptr<BackPictureItem> m_selectedImageItem;
    int m_insertIndex = -1;
    QString m_renderName;
    double m_imageDuration = 3.0;
    double m_renderDuration = 0.8;
    bool m_useRenderDurAsMenuDur = true;
    bool m_importing = false;
    int m_importSheetDelay = 300;
    uint64_t m_importGeneration = 0;
    std::shared_ptr<std::atomic_bool> m_importCancelled;
    bool m_isPlay = false;
    std::shared_ptr<BackgroundRenderData> m_currentRenderData;
    QStringList m_backSourcePathArray;

    QTabWidget *m_tabs = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_grid = nullptr;
    QList<SingleBackgroundView *> m_cells;
    int m_currentCell = -1;
    QRadioButton *m_templateChoice = nullptr;
    QRadioButton *m_localChoice = nullptr;
    QPushButton *m_choosePicture = nullptr;
    QLabel *m_localLabel = nullptr;
    BgPictureCanvasView *m_canvasView = nullptr;
    QCheckBox *m_slideshowBox = nullptr;
    QLabel *m_slideshowLabel = nullptr;
    QComboBox *m_renderPopUpBtn = nullptr;
    QComboBox *m_imageDurationPopBtn = nullptr;
    QDoubleSpinBox *m_customImageDuration = nullptr;
    QComboBox *m_transDurationPopBtn = nullptr;
    QDoubleSpinBox *m_customTransDuration = nullptr;
    QScrollArea *m_listScroll = nullptr;
    BackPicTableView *m_listView = nullptr;
    QPushButton *m_addPictures = nullptr;
    QPushButton *m_deletePicture = nullptr;
    QFileDialog *m_importPanel = nullptr;
    QDialog *m_importPhotoWindow = nullptr;
    QProgressBar *m_importPhotoProgress = nullptr;
    QPushButton *m_importCancel = nullptr;
    MultiBackPicturePreviewView *m_previewView = nullptr;
    QPushButton *m_previewPlay = nullptr;
    QLabel *m_previewTime = nullptr;
    QTimer *m_playerTimer = nullptr;
    QPushButton *m_applyButton = nullptr;
    QPushButton *m_applyToAllButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QFileDialog *m_openPanel = nullptr;
};
