#pragma once

#include "disc/DVDMenuElement.h"

#include <archive/KeyListCoding.h>
#include <threads/Guarded.h>

#include <QImage>

#include <functional>
#include <memory>

class DVDLibraryButtonResource;
class DVDLibraryFrameResource;
class DVDMenuTextResource;

namespace Platform {
class GraphicsContext;
}

// An element of a template menu: a picture element (with a thumbnail frame), a navigation
// button, a text element or a plain static one. Its target is not held: the description
// owns titles and pages, and pages own their elements, so a page and the elements leading
// to it form no cycle.
class DVDMenuItem : public Platform::KeyListCoding, public DVDMenuElement
{
public:
    // Times of imageAtTime that are not times: the thumbnail and the menu thumbnail.
    static constexpr DVDTime thumbnailTime = INT64_MAX;
    static constexpr DVDTime menuThumbnailTime = INT64_MAX - 10;

    DVDMenuItem();
    ~DVDMenuItem() override;

    // --- properties ---
    int level() const override { return m_level.get(); }
    void setLevel(int level) { m_level.set(level); }
    QRectF frame() const override { return m_frame.get(); }
    void setFrame(const QRectF &frame) { m_frame.set(frame); }
    QString frameObject() const;
    void setFrameObject(const QString &frame);
    double rotation() const override { return m_rotation.get(); } // degrees
    void setRotation(double degrees) { m_rotation.set(degrees); }
    Platform::ObjectPtr jump() const override { return m_jumpObj.get().lock(); }
    bool setJump(const Platform::ObjectPtr &target) override
    {
        m_jumpObj.set(target);
        return true;
    }
    bool is_text_item() const { return m_is_text_item.get(); }
    void setIs_text_item(bool textItem) { m_is_text_item.set(textItem); }
    bool disabled() const { return m_disabled.get(); }
    void setDisabled(bool disabled) { m_disabled.set(disabled); }
    // An object implementing DVDMenuTextResource.
    Platform::ObjectPtr textSource() const { return m_textSource.get(); }
    void setTextSource(const Platform::ObjectPtr &source) { m_textSource.set(source); }
    // Makes this a text element showing the source.
    void useTextSource(const Platform::ObjectPtr &source);
    std::shared_ptr<DVDLibraryFrameResource> frameResource() const { return m_frameResource.get(); }
    void setFrameResource(const std::shared_ptr<DVDLibraryFrameResource> &resource)
    {
        m_frameResource.set(resource);
    }
    std::shared_ptr<DVDLibraryButtonResource> buttonResource() const
    {
        return m_buttonResource.get();
    }
    void setButtonResource(const std::shared_ptr<DVDLibraryButtonResource> &resource)
    {
        m_buttonResource.set(resource);
    }
    double roundValue() const override { return m_roundValue.get(); }
    void setRoundValue(double radius) { m_roundValue.set(radius); }
    bool useFrame() const { return m_useFrame.get(); }
    void setUseFrame(bool useFrame) { m_useFrame.set(useFrame); }
    bool useStaticImage() const { return m_useStaticImage.get(); }
    void setUseStaticImage(bool useStaticImage) { m_useStaticImage.set(useStaticImage); }
    QImage menuStaticImage() const { return m_menuStaticImage.get(); }
    void setMenuStaticImage(const QImage &image) { m_menuStaticImage.set(image); }
    DVDShadow shadow() const override { return m_shadow.get(); }
    void setShadow(const DVDShadow &shadow) { m_shadow.set(shadow); }

    // --- kinds ---
    bool itemBehind() const; // level below -99
    bool isAction() const { return true; }
    bool isValid() const override;
    bool highlightModeEmptyInDVD() const override;
    bool isVideoItem() const;
    bool isTextItem() const override;
    bool isButtonItem() const override;
    bool isStaticItem() const override;
    bool forceShowItem() const { return false; }
    bool useVideoFrame() const { return useFrame(); }

    // --- drawing ---
    // The fixed picture shown instead of the live content; null for none.
    Platform::CIImage validStaticImage() const;
    // Draws the largest centred part of the picture with the context's proportions over the
    // whole context.
    void drawImage(const Platform::CIImage &picture, Platform::GraphicsContext &context) const;
    // The content: the fixed picture, or what a title target draws for the element.
    void fillImageAtTime(DVDTime time, Platform::GraphicsContext &context) const;
    // The element's picture in element coordinates; null when it shows nothing.
    Platform::CIImage imageAtTime(DVDTime time) const override;
    // A thumbnail shape in a frame picture: the rectangle inset by 5 filled black, fill run
    // clipped to it, then what the mask covers cut away (destination-out) and the frame
    // picture drawn over it; both pictures stretched over the whole rectangle.
    static void drawInFrame(Platform::GraphicsContext &context, const QRectF &rect,
        const QImage &mask, const QImage &frame, const std::function<void()> &fill);
    static QRectF scaleRectIn(const QRectF &a, const QRectF &b);

    // A new element with every key copied and a copy of the text source of its own.
    std::shared_ptr<DVDMenuItem> copy() const;

    // --- archiving ---
    const Platform::KeyValueTable &keyValueTable() const override;
    QStringList allCoderKeys() const override;
    // Also reads "itemBehind" and hands the element to its text source.
    void initWithCoder(Platform::KeyedUnarchiver &coder) override;

private:
    QByteArray menuStaticImageData() const;
    void setMenuStaticImageData(const QByteArray &png);
    void adoptTextSource();

    Platform::Guarded<int> m_level;
    Platform::Guarded<QRectF> m_frame;
    Platform::Guarded<double> m_rotation;
    Platform::Guarded<std::weak_ptr<Platform::Object>> m_jumpObj;
    Platform::Guarded<bool> m_is_text_item;
    Platform::Guarded<bool> m_disabled;
    Platform::Guarded<Platform::ObjectPtr> m_textSource;
    Platform::Guarded<std::shared_ptr<DVDLibraryFrameResource>> m_frameResource;
    Platform::Guarded<std::shared_ptr<DVDLibraryButtonResource>> m_buttonResource;
    Platform::Guarded<double> m_roundValue;
    Platform::Guarded<bool> m_useFrame;
    Platform::Guarded<bool> m_useStaticImage;
    Platform::Guarded<QImage> m_menuStaticImage;
    Platform::Guarded<DVDShadow> m_shadow;
};
