#pragma once

#include <core/CodingBase.h>
#include <threads/Guarded.h>

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

class DVDLibraryButtonResource;
class DVDLibraryFrameResource;
class DVDPage;

// A menu item: a title or clip thumbnail, a text, or a navigation button, on a page in menu
// design coordinates (y-up). What it stands for (media: a DVDTitleData on a top page, a
// MediaData on a sub page) and where a button leads (jumpMenu) are non-owning links; the
// sub page a title opens is owned.
//
// This class holds the archived state and the display values derived from it; drawing,
// the text item and the refitting of frames join it with the menu editor.
class DVDPageItem : public CodingBase
{
public:
    // DVDPageItemType.
    enum Type : int64_t {
        Title = 1,
        StaticText = 2,
        TextTitle = 4,
        PlayButton = 11,
        PreviousButton = 12,
        NextButton = 13,
    };

    DVDPageItem();
    ~DVDPageItem() override;

    bool isStaticItem() const { return type() == StaticText; }
    bool isPlayButtonItem() const { return type() == PlayButton; }
    bool isButtonItem() const;
    bool isTextButtonItem() const { return isButtonItem() && useTextSource(); }
    bool isTextTitleItem() const { return type() == TextTitle; }
    bool isTextItem() const { return isTextButtonItem() || isTextTitleItem() || isStaticItem(); }
    // 0 for a static text, 1 for every other item.
    int level() const { return isStaticItem() ? 0 : 1; }

    // Derives useTextSource, useStaticImage and menuStaticImage from the stored settings.
    void updateItemDisplayType();
    void updateItemImage();
    void updateAllEditToItem();

    bool useTextSource() const { return m_useTextSource; } // derived, not archived
    bool hasSubPage() const { return m_hasSubPage; }
    void setHasSubPage(bool v) { m_hasSubPage = v; }
    bool useFrame() const { return m_useFrame; }
    void setUseFrame(bool v) { m_useFrame = v; }
    bool useStaticImage() const { return m_useStaticImage; }
    void setUseStaticImage(bool v) { m_useStaticImage = v; }
    bool hasShadow() const { return m_hasShadow; }
    void setHasShadow(bool v) { m_hasShadow = v; }
    double shadowOffsetValue() const { return m_shadowOffset; } // points
    void setShadowOffsetValue(double v) { m_shadowOffset = float(v); }
    int64_t shadowBlursizeValue() const { return m_shadowBlur; } // points
    void setShadowBlursizeValue(int64_t v) { m_shadowBlur = int32_t(v); }
    int64_t type() const { return m_type; }
    void setType(int64_t type) { m_type = type; }
    std::shared_ptr<DVDLibraryFrameResource> frameResource() const { return m_frameResource.get(); }
    void setFrameResource(std::shared_ptr<DVDLibraryFrameResource> r)
    {
        m_frameResource.set(std::move(r));
    }
    // A template button or a CustomButtonImageResource.
    std::shared_ptr<DVDLibraryButtonResource> buttonResource() const
    {
        return m_buttonResource.get();
    }
    void setButtonResource(std::shared_ptr<DVDLibraryButtonResource> r)
    {
        m_buttonResource.set(std::move(r));
    }
    // A DVDTitleData or a MediaData; non-owning.
    Platform::ObjectPtr media() const { return m_media.get().lock(); }
    void setMedia(const Platform::ObjectPtr &media) { m_media.set(media); }
    // The page a button leads to; non-owning, not archived.
    std::shared_ptr<DVDPage> jumpMenu() const { return m_jumpMenu.get().lock(); }
    void setJumpMenu(const std::shared_ptr<DVDPage> &page) { m_jumpMenu.set(page); }
    std::shared_ptr<DVDPage> subPage() const { return m_subPage.get(); }
    void setSubPage(std::shared_ptr<DVDPage> page) { m_subPage.set(std::move(page)); }
    QImage menuStaticImage() const { return m_menuStaticImage.get(); }
    void setMenuStaticImage(const QImage &image) { m_menuStaticImage.set(image); }
    int64_t shadowAngleValue() const { return m_shadowAngle; } // degrees
    void setShadowAngleValue(int64_t v) { m_shadowAngle = v; }
    QColor shadowColor() const { return m_shadowColor.get(); }
    void setShadowColor(const QColor &c) { m_shadowColor.set(c); }
    int64_t buttonUseType() const { return m_buttonUseType; }
    void setButtonUseType(int64_t v);
    QImage buttonLocalImage() const { return m_buttonLocalImage.get(); }
    void setButtonLocalImage(const QImage &image);
    int64_t titleUseType() const { return m_titleUseType; }
    void setTitleUseType(int64_t v);
    double titleRoundValue() const { return m_itemRoundValue; }
    void setTitleRoundValue(double v) { m_itemRoundValue = v; }
    int64_t titleUseImageFrom() const { return m_useImageFrom; }
    void setTitleUseImageFrom(int64_t v);
    int64_t titleVideoImageTime() const { return m_videoImageTime; } // microseconds
    void setTitleVideoImageTime(int64_t v);
    QImage titleVideoImage() const { return m_videoImage.get(); }
    void setTitleVideoImage(const QImage &image);
    QImage titleLocalImage() const { return m_localImage.get(); }
    void setTitleLocalImage(const QImage &image);
    QRectF frame() const { return m_frame.get(); }
    void setFrame(const QRectF &frame) { m_frame.set(frame); }
    QRectF lastTimeTitleFrame() const { return m_lastTimeTitleFrame.get(); }
    void setLastTimeTitleFrame(const QRectF &frame) { m_lastTimeTitleFrame.set(frame); }
    QRectF titleOldFrame() const { return m_oldFrame.get(); }
    void setTitleOldFrame(const QRectF &frame) { m_oldFrame.set(frame); }
    // frame and lastTimeTitleFrame in the archive's rectangle notation.
    QString itemFrame() const;
    void setItemFrame(const QString &frame);
    QString lastTitleFrame() const;
    void setLastTitleFrame(const QString &frame);

    const Platform::KeyValueTable &keyValueTable() const override;
    // The keys of the menu item, in order, but "textSource" (the text item joins later).
    QStringList allCoderKeys() const override;
    // Refuses a still time outside 0 to 100 hours.
    void initWithCoder(Platform::KeyedUnarchiver &coder) override;

private:
    std::atomic<bool> m_useTextSource { false };
    std::atomic<bool> m_hasSubPage { false };
    std::atomic<bool> m_useFrame { true };
    std::atomic<bool> m_useStaticImage { false };
    std::atomic<bool> m_hasShadow { true };
    std::atomic<float> m_shadowOffset { 3.0f };
    std::atomic<int32_t> m_shadowBlur { 10 };
    std::atomic<int64_t> m_type { Title };
    Platform::Guarded<std::shared_ptr<DVDLibraryFrameResource>> m_frameResource;
    Platform::Guarded<std::shared_ptr<DVDLibraryButtonResource>> m_buttonResource;
    Platform::Guarded<std::weak_ptr<Platform::Object>> m_media;
    Platform::Guarded<std::weak_ptr<DVDPage>> m_jumpMenu;
    Platform::Guarded<std::shared_ptr<DVDPage>> m_subPage;
    Platform::Guarded<QImage> m_menuStaticImage;
    std::atomic<int64_t> m_shadowAngle { 0 };
    Platform::Guarded<QColor> m_shadowColor { QColor::fromRgbF(0, 0, 0, 0.5) };
    std::atomic<int64_t> m_buttonUseType { 0 };
    Platform::Guarded<QImage> m_buttonLocalImage;
    std::atomic<int64_t> m_titleUseType { 1 };
    std::atomic<double> m_itemRoundValue { 0.1 };
    std::atomic<int64_t> m_useImageFrom { 0 };
    std::atomic<int64_t> m_videoImageTime { 5500000 };
    Platform::Guarded<QImage> m_videoImage;
    Platform::Guarded<QImage> m_localImage;
    Platform::Guarded<QRectF> m_frame;
    Platform::Guarded<QRectF> m_lastTimeTitleFrame;
    Platform::Guarded<QRectF> m_oldFrame;
};
