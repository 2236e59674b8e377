#pragma once

#include "disc/DVDTypes.h"

#include <threads/Guarded.h>

#include <QImage>
#include <QRectF>

#include <cstdint>
#include <memory>

namespace Platform {
class CIImage;
class GraphicsContext;
} // namespace Platform

// The drop shadows of menu elements (see DVDMenu::drawShadow), with each blurred silhouette
// kept once rendered: the blur is most of a page's drawing, and a page is drawn again for
// every repaint of the menu editor and every frame of a menu video while the shapes of its
// elements stay as they are.
//
// A silhouette is the shadow's colour where the picture is opaque, so its rendering depends
// only on the picture's alpha bytes, buffer rectangle, extent and outside colour, on the
// shadow's colour and blur radius, and on the device size it is rendered at. Those are the
// key, compared whole (the hash only sorts out), so a kept rendering is byte for byte the one
// that drawing would make again. Nothing is invalidated by hand: a changed picture, shadow or
// scale is another key, and the renderings used least recently go once more than maxBytes
// or maxEntries are kept.
//
// Threads: every member may be called from any thread. The kept renderings are one
// Platform::Guarded; rendering runs outside its lock (two threads missing one key both
// render it, equally, and the first one stored stays).
class DVDShadowCache
{
public:
    // About a hundred shadows of thumbnails (a 180 x 120 one, blurred by 8, takes 144 KiB).
    static constexpr qsizetype defaultMaxBytes = 16 * 1024 * 1024;
    static constexpr int defaultMaxEntries = 256;

    // maxBytes 0 keeps nothing: every drawing renders its shadow.
    explicit DVDShadowCache(
        qsizetype maxBytes = defaultMaxBytes, int maxEntries = defaultMaxEntries);
    ~DVDShadowCache();
    DVDShadowCache(const DVDShadowCache &) = delete;
    DVDShadowCache &operator=(const DVDShadowCache &) = delete;

    // The one the menu drawing shares.
    static DVDShadowCache &shared();

    // Draws the shadow of picture drawn at target into context, as DVDMenu::drawShadow
    // describes; nothing for a shadow that is off.
    void drawShadow(Platform::GraphicsContext &context, const DVDShadow &shadow,
        const Platform::CIImage &picture, const QRectF &target);

    struct Figures
    {
        qsizetype bytes = 0; // the renderings and keys kept
        int entries = 0;
        int64_t hits = 0; // drawings that drew a kept rendering
        int64_t misses = 0; // drawings that rendered a shadow that can be kept
    };
    Figures figures() const;
    // Drops every rendering and zeroes the figures.
    void clear();

private:
    struct State;

    const qsizetype m_maxBytes;
    const int m_maxEntries;
    const std::unique_ptr<Platform::Guarded<State>> m_state;
};
