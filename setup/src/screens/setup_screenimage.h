// ScreenImage: the off-screen picture of a page and the renderer that fills it. Views never
// draw a page onto a window; they render it here and paint (or scale) the pixels. A dirty
// rectangle lets a view redraw only the area that changed; an empty one, or one covering the
// whole picture, means the whole picture.
#pragma once

#include "gauges/setup_gaugerenderer.h"
#include "graphics/setup_pixelbuffer.h"

#include "core/kelm_guardedobject.h"

#include <wx/gdicmn.h>

#include <memory>

class DisplayDefinition;
class ScreenGraphics;
class ScreenPage;

class ScreenImage : public kelm::GuardedObject
{
public:
    // The renderer is made once, by the back end, and reused by every render. No picture yet.
    explicit ScreenImage(ScreenGraphics& graphics);
    ScreenImage(const ScreenImage&) = delete;
    ScreenImage& operator=(const ScreenImage&) = delete;
    ~ScreenImage();

    // A black picture of the display's width and height, all of it dirty.
    void resize(const DisplayDefinition& display);
    // All of the picture is dirty; (0, 0, 0, 0) without a picture.
    void invalidate();
    // Only this area is redrawn by the next render (empty: all of it).
    void setDirtyRect(const wxRect& area) { m_dirtyRect = area; }
    const wxRect& dirtyRect() const { return m_dirtyRect; }

    // Brings the dirty area up to date with the page: filled with the page's screen colour,
    // then its gauges, then their overlays unless the renderer hides them. Afterwards the
    // dirty rectangle is empty. When drawing throws, the renderer lets go of the picture all
    // the same, the dirty rectangle keeps its value and the exception passes.
    void render(const ScreenPage& page);

    const PixelBuffer& bitmap() const { return m_bitmap; }
    GaugeRenderer& renderer() { return *m_renderer; }

private:
    PixelBuffer m_bitmap;
    std::unique_ptr<GaugeRenderer> m_renderer;
    wxRect m_dirtyRect{0, 0, 0, 0};
};
