#pragma once

#include "View/VideoEditView/VEPlayerCropViewDelegate.h"
#include "View/VideoEditView/VEPlayerProgressBarDelegate.h"
#include "View/VideoEditView/VEPreviewRenderer.h"

#include <timeline/MoviePlayerDelegate.h>

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <memory>

class LMFFMovie;
class MediaData;
class MenuPictureShowView;
class QAbstractButton;
class QCheckBox;
class QColorDialog;
class FontNameMenu;
class QFontDialog;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTabBar;
class VCMovie;
class VEMoviePlayerDisplayView;
class VEPlayerCropView;
class VEPlayerProgressBarView;
class VideoEditPlayer;
class WaterMarkTextViewController;

// The video edit sheet: one clip of the content list edited in place (kept ranges on the
// trim timeline, crop and zoom, effect preset and colour controls, rotation and flips,
// watermark, subtitle file, audio track and volume), shown live on the source and edited
// pictures. Every control writes straight into the clip's model (its MediaData, VCMovie and
// the LMFFMovie inside); there is no cancel. One controller serves every clip for the run.
//
// The sheet is a window-modal dialog on the main window (open()); whenever it closes (Done,
// Escape, the window closed) the closing work runs: the player pauses, the row's time and the
// capacity are refreshed and the document is marked edited.
//
// The keys of the sheet are Qt properties; each group of keys shares one change signal, the
// way the groups are refreshed together. Playback and the edit pipeline never run on the
// GUI thread: the player decodes without waiting and VEPreviewRenderer draws the pictures on a
// worker. Times are microseconds on the sheet's axis (0 at the clip's section start).
// GUI thread only.
class VideoEditWindowController : public QDialog,
                                  public MoviePlayerDelegate,
                                  public VEPlayerProgressBarDelegate,
                                  public VEPlayerCropViewDelegate
{
    Q_OBJECT
    // Trims, time texts and the player's state.
    Q_PROPERTY(QString currentTimeStr READ currentTimeStr NOTIFY playerProgressChanged)
    Q_PROPERTY(QString currentLeftTimeStr READ currentLeftTimeStr NOTIFY playerProgressChanged)
    Q_PROPERTY(QString playPauseImage READ playPauseImage NOTIFY playerProgressChanged)
    Q_PROPERTY(QString playPreviewImage READ playPreviewImage NOTIFY playerProgressChanged)
    Q_PROPERTY(bool previewTrimEnable READ previewTrimEnable NOTIFY playerProgressChanged)
    Q_PROPERTY(bool deleteTrimButtonEnable READ deleteTrimButtonEnable NOTIFY playerProgressChanged)
    Q_PROPERTY(bool trimCountLessThanFive READ trimCountLessThanFive NOTIFY playerProgressChanged)
    Q_PROPERTY(bool addTrimEnable READ addTrimEnable NOTIFY playerProgressChanged)
    Q_PROPERTY(qint64 selectedStartTime READ selectedStartTime WRITE setSelectedStartTime NOTIFY
            selectedTrimChanged)
    Q_PROPERTY(qint64 selectedEndTime READ selectedEndTime WRITE setSelectedEndTime NOTIFY
            selectedTrimChanged)
    Q_PROPERTY(float volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(qint64 trimStart READ trimStart WRITE setTrimStart NOTIFY trimAttributeChanged)
    Q_PROPERTY(qint64 trimStop READ trimStop WRITE setTrimStop NOTIFY trimAttributeChanged)
    Q_PROPERTY(qint64 trimDuration READ trimDuration NOTIFY trimAttributeChanged)
    // Picture settings.
    Q_PROPERTY(QRectF cropRect READ cropRect WRITE setCropRect NOTIFY cropChanged)
    Q_PROPERTY(QRectF maxCropRect READ maxCropRect NOTIFY cropChanged)
    Q_PROPERTY(float cropRectX READ cropRectX WRITE setCropRectX NOTIFY cropChanged)
    Q_PROPERTY(float cropRectY READ cropRectY WRITE setCropRectY NOTIFY cropChanged)
    Q_PROPERTY(float cropRectWidth READ cropRectWidth WRITE setCropRectWidth NOTIFY cropChanged)
    Q_PROPERTY(float cropRectHeight READ cropRectHeight WRITE setCropRectHeight NOTIFY cropChanged)
    Q_PROPERTY(float maxCropRectX READ maxCropRectX NOTIFY cropChanged)
    Q_PROPERTY(float maxCropRectY READ maxCropRectY NOTIFY cropChanged)
    Q_PROPERTY(float maxCropRectWidth READ maxCropRectWidth NOTIFY cropChanged)
    Q_PROPERTY(float maxCropRectHeight READ maxCropRectHeight NOTIFY cropChanged)
    Q_PROPERTY(int zoomType READ zoomType WRITE setZoomType NOTIFY zoomTypeChanged)
    Q_PROPERTY(QString effectName READ effectName WRITE setEffectName NOTIFY effectChanged)
    Q_PROPERTY(QStringList allFilterNames READ allFilterNames CONSTANT)
    Q_PROPERTY(bool hflip READ hflip WRITE setHflip NOTIFY effectChanged)
    Q_PROPERTY(bool vflip READ vflip WRITE setVflip NOTIFY effectChanged)
    Q_PROPERTY(float rotate READ rotate WRITE setRotate NOTIFY effectChanged)
    Q_PROPERTY(float saturation READ saturation WRITE setSaturation NOTIFY effectChanged)
    Q_PROPERTY(float brightness READ brightness WRITE setBrightness NOTIFY effectChanged)
    Q_PROPERTY(float contrast READ contrast WRITE setContrast NOTIFY effectChanged)
    Q_PROPERTY(float hue READ hue WRITE setHue NOTIFY effectChanged)
    // Watermark settings.
    Q_PROPERTY(bool enableWatermark READ enableWatermark WRITE setEnableWatermark NOTIFY
            watermarkTypeChanged)
    Q_PROPERTY(
        int watermarkType READ watermarkType WRITE setWatermarkType NOTIFY watermarkTypeChanged)
    Q_PROPERTY(float watermarkOpacity READ watermarkOpacity WRITE setWatermarkOpacity NOTIFY
            watermarkTypeChanged)
    Q_PROPERTY(
        QString watermarkText READ watermarkText WRITE setWatermarkText NOTIFY watermarkTypeChanged)
    Q_PROPERTY(float watermarkPointX READ watermarkPointX WRITE setWatermarkPointX NOTIFY
            watermarkRectChanged)
    Q_PROPERTY(float watermarkPointY READ watermarkPointY WRITE setWatermarkPointY NOTIFY
            watermarkRectChanged)
    Q_PROPERTY(float watermarkImageDisplayWidth READ watermarkImageDisplayWidth WRITE
            setWatermarkImageDisplayWidth NOTIFY watermarkRectChanged)
    Q_PROPERTY(float watermarkImageDisplayHeight READ watermarkImageDisplayHeight WRITE
            setWatermarkImageDisplayHeight NOTIFY watermarkRectChanged)
    Q_PROPERTY(float maxWatermarkPointX READ maxWatermarkPointX NOTIFY watermarkRectChanged)
    Q_PROPERTY(float maxWatermarkPointY READ maxWatermarkPointY NOTIFY watermarkRectChanged)
    Q_PROPERTY(float maxWatermarkImageDisplayWidth READ maxWatermarkImageDisplayWidth NOTIFY
            watermarkRectChanged)
    Q_PROPERTY(float maxWatermarkImageDisplayHeight READ maxWatermarkImageDisplayHeight NOTIFY
            watermarkRectChanged)
    // Subtitle settings.
    Q_PROPERTY(QVariantList subtitlePaths READ subtitlePaths NOTIFY subtitleChanged)
    Q_PROPERTY(QString subtitlePath READ subtitlePath WRITE setSubtitlePath NOTIFY subtitleChanged)
    Q_PROPERTY(qulonglong subtitleEncoding READ subtitleEncoding WRITE setSubtitleEncoding NOTIFY
            subtitleChanged)
    Q_PROPERTY(QString subtitleFontName READ subtitleFontName WRITE setSubtitleFontName NOTIFY
            subtitleChanged)
    Q_PROPERTY(
        int subtitleFontSize READ subtitleFontSize WRITE setSubtitleFontSize NOTIFY subtitleChanged)
    Q_PROPERTY(
        QColor subtitleColor READ subtitleColor WRITE setSubtitleColor NOTIFY subtitleChanged)
    Q_PROPERTY(float subtitlePosition READ subtitlePosition WRITE setSubtitlePosition NOTIFY
            subtitleChanged)

public:
    // What the sheet asks of the main window when it closes: the main window's
    // changeCapacityValue and setDocumentEdited, and the content list's refresh of a clip's
    // row time (MediaRowView::updateMediaTimeAfterVideoEdit), asked for the clip and, for a
    // chapter, its merged parent. Any may be empty.
    struct MainWindowHooks
    {
        std::function<void()> changeCapacityValue;
        std::function<void(bool edited)> setDocumentEdited;
        std::function<void(const std::shared_ptr<MediaData> &media)> updateMediaTimeAfterVideoEdit;
    };

    // The one controller, its window built, registered with ControllerFunction. mainWindow
    // carries the sheet (non-owning; the controller must go before it).
    static std::shared_ptr<VideoEditWindowController> create(
        QWidget *mainWindow, MainWindowHooks hooks = {});
    VideoEditWindowController(QWidget *mainWindow, MainWindowHooks hooks);
    ~VideoEditWindowController() override;

    static constexpr const char *kLoadSubtitleAction = "load-action/Load Subtitle";
    static constexpr int kAllTracksTag = 99;

    // Opens the sheet on the clip (the content list's video-edit button). A photo-slideshow
    // clip or one without a movie is refused (returns false, nothing opens).
    bool updateWindowWithMedia(const std::shared_ptr<MediaData> &media);
    bool isOpen() const { return m_media != nullptr; }

    // Derived values while open; null while closed.
    std::shared_ptr<MediaData> media() const override { return m_media; }
    std::shared_ptr<VCMovie> vcMovie() const;
    std::shared_ptr<LMFFMovie> movie() const;
    int64_t importMovieStart() const override { return m_importMovieStart; }
    int64_t importMovieStop() const override { return m_importMovieStop; }
    std::shared_ptr<VideoEditPlayer> player() const { return m_player; }
    bool isPlayTrim() const { return m_isPlayTrim; }

    // Tabs: "trim", "crop", "watermark", "subtitle", "audio".
    QString currentEditType() const;
    bool currentEditTypeIsString(const QString &type) const { return currentEditType() == type; }
    bool isEditWaterMark() const override { return currentEditTypeIsString("watermark"); }
    void segmentSelectChanged(int segment);

    // MoviePlayerDelegate: a new frame is stored.
    void imageDidFlushInPlayer(LMMoviePlayer *player) override;
    // VEPlayerProgressBarDelegate.
    void seek(int64_t time) override;
    void pause() override;
    void flushProgressTimeLabel() override;
    void flushPlayerProgress() override;
    // VEPlayerCropViewDelegate: the overlay's rectangle into the crop or the watermark.
    void playerCropDidChanged(VEPlayerCropView *view) override;

    // Media pixels <-> overlay coordinates, both y-up; reference size: the source video
    // size for the crop, the output size for the watermark. Sizes of 0 count as 1.
    static QRectF mediaCropToCropView(
        const QRectF &media, const QSizeF &reference, const QSizeF &view);
    static QRectF cropViewRectToMediaCrop(
        const QRectF &rect, const QSizeF &reference, const QSizeF &view);

    // Keys.
    QString currentTimeStr() const;
    QString currentLeftTimeStr() const;
    QString playPauseImage() const;
    QString playPreviewImage() const;
    bool previewTrimEnable() const;
    bool deleteTrimButtonEnable() const;
    bool trimCountLessThanFive() const;
    bool addTrimEnable() const;
    qint64 selectedStartTime() const;
    void setSelectedStartTime(qint64 time);
    qint64 selectedEndTime() const;
    void setSelectedEndTime(qint64 time);
    bool doSeek() const { return m_doSeek; }
    float volume() const { return m_volume; }
    void setVolume(float volume);
    // The facade's whole-clip trim keys. They edit nothing: trimStart and trimStop always
    // read 0, and their setters keep no value and only run flushTrimAttribute (the clip's
    // kept ranges are its trim list). trimDuration is the clip's section length.
    qint64 trimStart() const { return 0; }
    void setTrimStart(qint64 time);
    qint64 trimStop() const { return 0; }
    void setTrimStop(qint64 time);
    qint64 trimDuration() const;
    // What the setters bound their value to (and then drop): the start to at most
    // trimStop - 1 s, at most the movie's duration, at least 0; the stop to at least
    // trimStart + 1 s, at most the movie's duration, at least 0.
    qint64 boundedTrimStart(qint64 time) const;
    qint64 boundedTrimStop(qint64 time) const;
    // Refreshes the three keys and redraws the timeline.
    void flushTrimAttribute();
    void resetTrimEdit() { flushTrimAttribute(); }
    // The player's current time to setTrimStart / setTrimStop.
    void leftTrim();
    void rightTrim();

    // Actions.
    void doneVideoEdit();
    void playOrPausePlayer();
    void addTrimAction();
    void deleteTrimAction();
    void playTrimAction();
    void resetTrimAction();
    // The trim time fields' end of editing: both edges again, the playhead to the edited one.
    void trimFieldEditingEnded(bool startField);
    // Builds the audio track menu from the movie's streams.
    void buildAudioTrackMenu();
    // An item of the menu: its tag (0-based stream, or 99 for all).
    void submenuStreamsItemAction(int tag);
    void changeVolumeUseSlider(int percent);
    // The field's percentage: / 100, at most 3, at least 0.
    void changeVolumeUseField(const QString &text);

    // Picture settings (the "crop" tab).
    QRectF cropRect() const;
    void setCropRect(const QRectF &rect);
    QRectF maxCropRect() const;
    float cropRectX() const { return float(cropRect().x()); }
    float cropRectY() const { return float(cropRect().y()); }
    float cropRectWidth() const { return float(cropRect().width()); }
    float cropRectHeight() const { return float(cropRect().height()); }
    void setCropRectX(float value);
    void setCropRectY(float value);
    void setCropRectWidth(float value);
    void setCropRectHeight(float value);
    float maxCropRectX() const;
    float maxCropRectY() const;
    float maxCropRectWidth() const;
    float maxCropRectHeight() const;
    int zoomType() const;
    void setZoomType(int type);
    QString effectName() const;
    void setEffectName(const QString &name);
    QStringList allFilterNames() const;
    bool hflip() const;
    void setHflip(bool flip);
    bool vflip() const;
    void setVflip(bool flip);
    float rotate() const;
    void setRotate(float degrees);
    float saturation() const;
    void setSaturation(float value);
    float brightness() const;
    void setBrightness(float value);
    float contrast() const;
    void setContrast(float value);
    float hue() const;
    void setHue(float value);
    // Whole degrees of the rotation: truncation of rotate + 0.1.
    int wholeDegrees() const;
    void rotateLeft();
    void rotateRight();
    void horizontalFlip() { hvFlip(false); }
    void verticalFlip() { hvFlip(true); }
    // Flips as the picture is seen: at 90 or 270 degrees the axes swap.
    void hvFlip(bool vertical);
    void resetCrop();
    void resetEffect();
    void resetRotate();
    // The typed crop width or height, bounded by the overlay's minimum in source pixels and
    // the source size.
    void cropWidthChanged(const QString &text);
    void cropHeightChanged(const QString &text);
    double minimumCropLength() const;
    // The typed length: the minimum when below it, the source's length when above that.
    double boundedCropLength(const QString &text, double sourceLength) const;

    // Watermark settings (the "watermark" tab).
    bool enableWatermark() const;
    void setEnableWatermark(bool enable);
    int watermarkType() const;
    void setWatermarkType(int type);
    float watermarkOpacity() const;
    void setWatermarkOpacity(float opacity);
    QString watermarkText() const;
    void setWatermarkText(const QString &text);
    float watermarkPointX() const;
    void setWatermarkPointX(float x);
    float watermarkPointY() const;
    void setWatermarkPointY(float y);
    float watermarkImageDisplayWidth() const;
    void setWatermarkImageDisplayWidth(float width);
    float watermarkImageDisplayHeight() const;
    void setWatermarkImageDisplayHeight(float height);
    float maxWatermarkPointX() const;
    float maxWatermarkPointY() const;
    float maxWatermarkImageDisplayWidth() const;
    float maxWatermarkImageDisplayHeight() const;
    QImage watermarkImage() const;
    void setWatermarkImage(const QImage &image);
    void choosewatermarkImagePath(const QString &path);
    void changeWatermarkImage();
    void changeWatermarkFont();
    void resetWatermark();
    void updateWatermarkImage();
    void updateWatermarkFontImage();
    void updateWatermark();
    // The text panel's font or colour, routed by the tab: the watermark's or the subtitle's.
    void panelFontChanged(const QFont &font);
    void panelColorChanged(const QColor &color);
    // Shows the shared colour panel (non-modal) at that colour.
    void showColorPanel(const QColor &color);
    QColorDialog *colorPanel() const { return m_colorPanel; }
    // Shows the shared font panel (non-modal) at that font.
    void showFontPanel(const QFont &font);
    QFontDialog *fontPanel() const { return m_fontPanel; }
    WaterMarkTextViewController *watermarkTextController() const
    {
        return m_watermarkTextController;
    }
    MenuPictureShowView *watermarkShowView() const { return m_watermarkShowView; }
    // The picture well accepts a drop: the watermark is on and of picture type.
    bool videoEditCanUse() const;

    // Subtitle settings (the "subtitle" tab).
    QVariantList subtitlePaths() const;
    QString subtitlePath() const;
    // kLoadSubtitleAction opens the file chooser; any other path opens that file.
    void setSubtitlePath(const QString &path);
    qulonglong subtitleEncoding() const;
    void setSubtitleEncoding(qulonglong encoding);
    QString subtitleFontName() const;
    void setSubtitleFontName(const QString &name);
    int subtitleFontSize() const;
    void setSubtitleFontSize(int size);
    QColor subtitleColor() const;
    void setSubtitleColor(const QColor &color);
    float subtitlePosition() const;
    void setSubtitlePosition(float position);
    void subtitleChooseFile();
    void subtitleChooseEncoding();
    bool openSubtitlePath(const QString &path);
    void addSubtitlePathToList(const QString &path);

    // Controls, for tests and the layout.
    QTabBar *editSegment() const { return m_editSegment; }
    QStackedWidget *tabview() const { return m_tabview; }
    VEPlayerProgressBarView *playerProgressBarView() const { return m_playerProgressBarView; }
    VEMoviePlayerDisplayView *originPlayerView() const { return m_originPlayerView; }
    VEMoviePlayerDisplayView *effectPlayerView() const { return m_effectPlayerView; }
    VEPlayerCropView *playerCropView() const { return m_playerCropView; }
    QLineEdit *trimStartField() const { return m_trimStartField; }
    QLineEdit *trimEndFiled() const { return m_trimEndFiled; }
    QComboBox *audioTrackPopBtn() const { return m_audioTrackPopBtn; }
    QSlider *volumeSlider() const { return m_volumeSlider; }
    QLineEdit *volumeField() const { return m_volumeField; }
    QLineEdit *cropWidthField() const { return m_cropWidthField; }
    QLineEdit *cropHeightField() const { return m_cropHeightField; }
    QComboBox *zoomTypePopup() const { return m_zoomTypePopup; }
    QComboBox *effectPopup() const { return m_effectPopup; }
    QComboBox *subtitlePathButton() const { return m_subtitlePathButton; }
    QComboBox *subtitleEncodingPopup() const { return m_subtitleEncodingPopup; }
    FontNameMenu *subtitleFontPopup() const { return m_subtitleFontPopup; }
    // Return inserts a line break and Tab a tab character here, unlike in the trim fields.
    QPlainTextEdit *watermarkTextField() const { return m_watermarkTextField; }
    // Places the two pictures and the overlay for the tab shown.
    void layoutPlayerViews();
    void placeCropView();
    // The file panels the sheet opens (non-native, window-modal on the sheet); tests answer
    // them through these.
    using FileChooser = std::function<void(QWidget *sheet, const QStringList &suffixes,
        std::function<void(const QString &path)> chosen)>;
    void setFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }

signals:
    void playerProgressChanged();
    void selectedTrimChanged();
    void volumeChanged();
    void trimAttributeChanged();
    void cropChanged();
    void zoomTypeChanged();
    void effectChanged();
    void watermarkTypeChanged();
    void watermarkRectChanged();
    void subtitleChanged();
    // The closing work has run.
    void videoEditEnded();

protected:
    void done(int result) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildWindow();
    QWidget *buildTrimTab();
    QWidget *buildCropTab();
    QWidget *buildWatermarkTab();
    QWidget *buildSubtitleTab();
    QWidget *buildAudioTab();
    void connectKeys();
    void windowWillClose();
    void flushPlayerImage();
    void requestPicture();
    void showPicture(const VEPreviewRenderer::Picture &picture);
    void flushCropRectAttribute();
    void flushEffectAttribute();
    void applyEffect(const std::function<void(LMFFMovie &movie)> &change);
    void flushWatermarkType();
    void updateWatermarkRect();
    void flushSubtitleAttribute();
    void endTrimPreview();
    void applyStartEdge(double seconds);
    // The media size the overlay's rectangle stands for on the tab shown: the source video's
    // for the crop, the output's for the watermark.
    QSizeF overlayReferenceSize() const;
    // A fraction (the volume's gain, an opacity, a position) as a slider's whole percent.
    static int percentOf(double fraction);
    // set gets the slider's percent whenever it moves, unless it only follows shown.
    void connectPercentSlider(
        QSlider *slider, std::function<double()> shown, std::function<void(int percent)> set);
    void applyEndEdge(double seconds);
    void chooseFile(const QStringList &suffixes, std::function<void(const QString &)> chosen);
    QSizeF sourceSize() const;
    QSizeF outputSize() const;
    QFont subtitleFontOrDefault() const;

    QPointer<QWidget> m_mainWindow;
    MainWindowHooks m_hooks;
    std::shared_ptr<MediaData> m_media; // while open
    std::shared_ptr<VideoEditPlayer> m_player;
    std::unique_ptr<VEPreviewRenderer> m_renderer;
    int64_t m_importMovieStart = 0;
    int64_t m_importMovieStop = 0;
    bool m_doSeek = false;
    bool m_isPlayTrim = false;
    bool m_closing = false;
    float m_volume = 1.0f;
    QVariantList m_subtitlePaths;
    FileChooser m_fileChooser;
    QSizeF m_frameOutputSize; // of the last picture shown
    QSizeF m_frameSourceSize;

    QTabBar *m_editSegment = nullptr;
    QStackedWidget *m_tabview = nullptr;
    QWidget *m_pictureArea = nullptr;
    VEPlayerProgressBarView *m_playerProgressBarView = nullptr;
    VEMoviePlayerDisplayView *m_originPlayerView = nullptr;
    VEMoviePlayerDisplayView *m_effectPlayerView = nullptr;
    VEPlayerCropView *m_playerCropView = nullptr;
    QPushButton *m_playButton = nullptr;
    QLabel *m_currentTimeLabel = nullptr;
    QLabel *m_leftTimeLabel = nullptr;
    QLineEdit *m_trimStartField = nullptr;
    QLineEdit *m_trimEndFiled = nullptr;
    QPushButton *m_addTrimButton = nullptr;
    QPushButton *m_deleteTrimButton = nullptr;
    QPushButton *m_previewTrimButton = nullptr;
    QPushButton *m_resetTrimButton = nullptr;
    QComboBox *m_audioTrackPopBtn = nullptr;
    QSlider *m_volumeSlider = nullptr;
    QLineEdit *m_volumeField = nullptr;
    QLineEdit *m_cropWidthField = nullptr;
    QLineEdit *m_cropHeightField = nullptr;
    QComboBox *m_zoomTypePopup = nullptr;
    QComboBox *m_effectPopup = nullptr;
    QSlider *m_colorSliders[4] = {};
    QCheckBox *m_enableWatermarkBox = nullptr;
    QComboBox *m_watermarkTypePopup = nullptr;
    QSlider *m_watermarkOpacitySlider = nullptr;
    QPlainTextEdit *m_watermarkTextField = nullptr;
    QDoubleSpinBox *m_watermarkFields[4] = {};
    MenuPictureShowView *m_watermarkShowView = nullptr;
    WaterMarkTextViewController *m_watermarkTextController = nullptr;
    QPushButton *m_watermarkFontButton = nullptr;
    QColorDialog *m_colorPanel = nullptr; // the one colour panel, routed by the tab
    QFontDialog *m_fontPanel = nullptr; // the one font panel, routed by the tab
    QComboBox *m_subtitlePathButton = nullptr;
    QComboBox *m_subtitleEncodingPopup = nullptr;
    FontNameMenu *m_subtitleFontPopup = nullptr;
    QSpinBox *m_subtitleSizeField = nullptr;
    QPushButton *m_subtitleColorButton = nullptr;
    QSlider *m_subtitlePositionSlider = nullptr;
};
