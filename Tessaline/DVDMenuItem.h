#pragma once

#include "DVDMenuElement.h"

#include <KeyListCoding.h>

#include <QImage>

#include <memory>
#include <mutex>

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
    int level() const override;
    void setLevel(int level);
    QRectF frame() const override;
    void setFrame(const QRectF &frame);
    QString frameObject() const;
    void setFrameObject(const QString &frame);
    double rotation() const override;  // degrees
    void setRotation(double degrees);
    Platform::ObjectPtr jump() const override;
    bool setJump(const Platform::ObjectPtr &target) override;
    bool is_text_item() const;
    void setIs_text_item(bool textItem);
    bool disabled() const;
    void setDisabled(bool disabled);
    // An object adopting DVDMenuTextResource.
    Platform::ObjectPtr textSource() const;
    void setTextSource(const Platform::ObjectPtr &source);
    // Makes this a text element showing the source.
    void useTextSource(const Platform::ObjectPtr &source);
    std::shared_ptr<DVDLibraryFrameResource> frameResource() const;
    void setFrameResource(const std::shared_ptr<DVDLibraryFrameResource> &resource);
    std::shared_ptr<DVDLibraryButtonResource> buttonResource() const;
    void setButtonResource(const std::shared_ptr<DVDLibraryButtonResource> &resource);
    double roundValue() const override;
    void setRoundValue(double radius);
    bool useFrame() const;
    void setUseFrame(bool useFrame);
    bool useStaticImage() const;
    void setUseStaticImage(bool useStaticImage);
    QImage menuStaticImage() const;
    void setMenuStaticImage(const QImage &image);
    DVDShadow shadow() const override;
    void setShadow(const DVDShadow &shadow);

    // --- kinds ---
    bool itemBehind() const;  // level below -99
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

    mutable std::mutex m_mutex;  // every property
    int m_level = 0;
    QRectF m_frame;
    double m_rotation = 0;
    std::weak_ptr<Platform::Object> m_jumpObj;
    bool m_is_text_item = false;
    bool m_disabled = false;
    Platform::ObjectPtr m_textSource;
    std::shared_ptr<DVDLibraryFrameResource> m_frameResource;
    std::shared_ptr<DVDLibraryButtonResource> m_buttonResource;
    double m_roundValue = 0;
    bool m_useFrame = false;
    bool m_useStaticImage = false;
    QImage m_menuStaticImage;
    DVDShadow m_shadow;
};
