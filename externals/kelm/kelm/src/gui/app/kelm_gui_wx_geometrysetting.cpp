/*
 * Saves a window's rectangle, display, scale and maximised or iconised state as comma-separated
 * text, and places a window again from such text. geometryText collects the live state and
 * geometryTextOf formats it. In the other direction applyGeometryText parses the text, describes
 * the present displays and parent in a PlacementScene, and lets placeFromGeometry compute the
 * result before the window is touched. A shared map keeps the last normal rectangle of each
 * tracked window, so tracking must start before a window is maximised or iconised. GeometrySetting
 * joins both directions in one settings property.
 */
#include "gui/app/kelm_gui_wx_geometrysetting.h"

#include "base/kelm_stringarg.h"
#include "data/kelm_storedrange.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "text/kelm_stringconvert.h"
#include "xml/kelm_settingsproperty.h"

#include <wx/display.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <algorithm>
#include <climits>
#include <map>

namespace kelm::gui::wx {

namespace {

// geometryTextOf writes the fields in the same order as the three tables of parseGeometryText list
// them; a change to one needs the same change in the others.
constexpr std::size_t FieldCount = 9;

bool isDisplay(int index, std::size_t count)
{
    return index >= 0 && static_cast<std::size_t>(index) < count;
}

// size × current / stored, truncated, kept a size.
int rescale(int size, unsigned current, int stored)
{
    // Computed in double so that the product cannot overflow an int, and clamped because
    // converting an out-of-range double is undefined. The stored scale must not be 0, which the
    // caller checks. A width of 800 saved at 100 percent becomes 1200 at 150.
    const double scaled = static_cast<double>(size) * current / stored;
    return static_cast<int>(std::clamp(scaled, 0.0, static_cast<double>(INT_MAX)));
}

// A window of size centred on parent: its top-left corner, halves rounded toward zero.
wxPoint centredOn(const wxRect& parent, const wxSize& size)
{
    // For a parent 1000 wide at x 100, a window 400 wide lands at 300 + 100 = 400; one 1005 wide
    // lands at -2 + 100 = 98.
    return wxPoint((parent.width - size.x) / 2 + parent.x, (parent.height - size.y) / 2 + parent.y);
}

// The normal rectangles of the tracked windows. GUI thread only.
std::map<const wxWindow*, wxRect>& normalRects()
{
    static std::map<const wxWindow*, wxRect> rects;
    return rects;
}

void recordNormalRect(wxWindow* window)
{
    const auto* const topLevel = dynamic_cast<const wxTopLevelWindow*>(window);
    // The rectangle of a maximised or iconised window is skipped, so the map keeps the one from
    // before.
    if (topLevel != nullptr && (topLevel->IsMaximized() || topLevel->IsIconized()))
        return;
    // Looked up rather than inserted, so a late event cannot bring back the entry of a window
    // already removed.
    const auto entry = normalRects().find(window);
    if (entry != normalRects().end())
        entry->second = window->GetRect();
}

} // namespace

String geometryTextOf(const GeometryState& state)
{
    // A maximised or iconised window saves its normal rectangle. If none was recorded, the width
    // and height are -1, which placeFromGeometry refuses.
    const bool restored = state.topLevel && (state.maximized || state.iconized);
    const wxRect& rect = restored ? state.normalRect : state.currentRect;
    return String(L"%0,%1,%2,%3,%4,%5,%6,%7,%8")
        .arg(rect.x)
        .arg(rect.y)
        .arg(rect.width)
        .arg(rect.height)
        .arg(state.display)
        .arg(state.topLevel && state.iconized ? 1 : 0)
        .arg(state.topLevel && state.maximized ? 1 : 0)
        .arg(state.parentDisplay)
        .arg(state.scalePercent);
}

GeometryFields parseGeometryText(const String& text)
{
    GeometryFields fields;
    int* const targets[FieldCount] = {&fields.x,        &fields.y,         &fields.width,
                                      &fields.height,   &fields.display,   &fields.iconized,
                                      &fields.maximized, &fields.parentDisplay, &fields.scalePercent};
    // Placement adds and scales the numbers: each is read within its range, else it keeps its
    // default. The two flags only count as set or not.
    constexpr int extent = stored::MaxExtent;
    constexpr int count = stored::MaxCount;
    constexpr int scale = stored::MaxScalePercent;
    constexpr int limits[FieldCount] = {extent, extent, extent, extent, count, INT_MAX, INT_MAX, count, scale};
    const GeometryFields defaults;
    const int* const fallbacks[FieldCount] = {&defaults.x,        &defaults.y,         &defaults.width,
                                              &defaults.height,   &defaults.display,   &defaults.iconized,
                                              &defaults.maximized, &defaults.parentDisplay, &defaults.scalePercent};
    std::size_t index = 0;
    std::size_t start = 0;
    // With "10,20" the second field ends at the text's length 5, start becomes 6 and the loop
    // stops, leaving the other seven fields at their defaults. Fields beyond the ninth are
    // ignored.
    while (index < FieldCount && start <= text.length()) {
        std::size_t end = text.find(L',', start);
        if (end == String::npos)
            end = text.length();
        bool ok = true;
        const std::int32_t value = StringToInt32(text.substr(start, end - start), &ok, 10);
        // A field that is not a number becomes 0, while a number outside its range takes the
        // field's default.
        const int limit = limits[index];
        *targets[index] = !ok ? 0 : stored::inRangeOr<int>(value, -limit, limit, *fallbacks[index]);
        ++index;
        start = end + 1;
    }
    return fields;
}

Placement placeFromGeometry(const GeometryFields& fields, const PlacementScene& scene)
{
    Placement placement;
    const std::size_t count = scene.clientAreas.size();
    // Nothing is placed without a display, for a child window, or for a negative size such as the
    // -1 of a rectangle never recorded.
    if (count == 0 || !scene.topLevel || fields.width < 0 || fields.height < 0)
        return placement;

    // An unknown current display falls back to the first, so target is a valid index into
    // clientAreas from here on.
    const int current = isDisplay(scene.currentDisplay, count) ? scene.currentDisplay : 0;
    bool follow = false;
    int target = isDisplay(fields.display, count) ? fields.display : current;
    // The window was saved on its parent's display and the parent is now on another one, so the
    // window goes along. Saved with both on display 0 and the parent now on 1, the target is 1.
    if (fields.parentDisplay >= 0 && fields.parentDisplay == fields.display && scene.hasParent &&
        scene.parentDisplay != fields.parentDisplay && isDisplay(scene.parentDisplay, count)) {
        target = scene.parentDisplay;
        follow = true;
    }

    wxRect rect(fields.x, fields.y, fields.width, fields.height);
    bool centred = false;
    if (follow) {
        // The saved position belongs to the display the parent has left, so the window's present
        // position is used instead. Whether it sits centred on the parent is noted now, with its
        // present size.
        rect.SetPosition(scene.windowRect.GetPosition());
        centred = scene.windowRect.GetPosition() == centredOn(scene.parentRect, scene.windowRect.GetSize());
    }
    if (fields.scalePercent > 0 && static_cast<unsigned>(fields.scalePercent) != scene.scalePercent) {
        rect.width = rescale(rect.width, scene.scalePercent, fields.scalePercent);
        rect.height = rescale(rect.height, scene.scalePercent, fields.scalePercent);
    }
    // Centring again has to follow the rescaling, because the corner depends on the final size.
    if (centred)
        rect.SetPosition(centredOn(scene.parentRect, rect.GetSize()));

    const wxRect& area = scene.clientAreas[static_cast<std::size_t>(target)];
    // A rectangle not wholly inside the area moves to its top-left corner with its size unchanged.
    // In an area of 1920 by 1080 at 0,0, one at x 1800 and 400 wide would end at 2200, so it goes
    // to 0,0.
    if (!area.Contains(rect))
        rect.SetPosition(area.GetPosition());

    placement.place = true;
    placement.targetDisplay = target;
    placement.rect = rect;
    placement.maximize = fields.maximized != 0;
    return placement;
}

String geometryText(wxWindow* window)
{
    if (window == nullptr)
        return {};
    GeometryState state;
    state.topLevel = window->IsTopLevel();
    if (const auto* const topLevel = dynamic_cast<const wxTopLevelWindow*>(window)) {
        state.iconized = topLevel->IsIconized();
        state.maximized = topLevel->IsMaximized();
    }
    state.normalRect = normalRect(window);
    state.currentRect = window->GetRect();
    state.display = wxDisplay::GetFromWindow(window);
    const wxWindow* const parent = window->GetParent();
    // -1 stands for no parent, and placeFromGeometry then never follows a parent's display.
    state.parentDisplay = parent != nullptr ? wxDisplay::GetFromWindow(parent) : -1;
    state.scalePercent = scalePercent(window);
    return geometryTextOf(state);
}

bool applyGeometryText(wxWindow* window, const String& text)
{
    // false means only that there was no text; a text that leads to no placement still returns
    // true.
    if (text.empty())
        return false;
    if (window == nullptr)
        return true;

    PlacementScene scene;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i)
        scene.clientAreas.push_back(wxDisplay(i).GetClientArea());
    scene.currentDisplay = wxDisplay::GetFromWindow(window);
    scene.topLevel = window->IsTopLevel();
    scene.windowRect = window->GetScreenRect();
    scene.scalePercent = scalePercent(window);
    if (const wxWindow* const parent = window->GetParent()) {
        scene.hasParent = true;
        scene.parentRect = parent->GetScreenRect();
        scene.parentDisplay = wxDisplay::GetFromWindow(parent);
    }

    // GTK's logical pixels do not change with the display, so unlike per-monitor scaling
    // the window need not visit the target display first to learn its scale.
    const Placement placement = placeFromGeometry(parseGeometryText(text), scene);
    if (!placement.place)
        return true;

    // Thawed below only if it was frozen here, so a caller's own freeze stays in force.
    const bool freeze = !window->IsFrozen();
    if (freeze)
        window->Freeze();
    window->SetSize(placement.rect.x, placement.rect.y, placement.rect.width, placement.rect.height,
                    wxSIZE_AUTO_WIDTH | wxSIZE_AUTO_HEIGHT);
    // Maximised after the size is set, so that the placed rectangle is the one the window returns
    // to when restored.
    if (placement.maximize) {
        if (auto* const topLevel = dynamic_cast<wxTopLevelWindow*>(window))
            topLevel->Maximize(true);
    }
    if (freeze)
        window->Thaw();
    return true;
}

void trackNormalRect(wxWindow* window)
{
    // A window already in the map is left alone, which keeps the handlers from being bound twice.
    // The rectangle stays at -1 sizes until the first size or move event in the normal state.
    if (window == nullptr || !normalRects().try_emplace(window, wxRect(0, 0, -1, -1)).second)
        return;
    window->Bind(wxEVT_SIZE, [window](wxSizeEvent& event) {
        recordNormalRect(window);
        // Skipped so that the window's other handlers still get the event.
        event.Skip();
    });
    window->Bind(wxEVT_MOVE, [window](wxMoveEvent& event) {
        recordNormalRect(window);
        event.Skip();
    });
    window->Bind(wxEVT_DESTROY, [window](wxWindowDestroyEvent& event) {
        // Destroy events of child windows also travel up to this handler and must not end the
        // tracking. The entry has to go with the window: a new window at the same address would
        // otherwise inherit the rectangle and get no handlers.
        if (event.GetEventObject() == window)
            normalRects().erase(window);
        event.Skip();
    });
}

wxRect normalRect(const wxWindow* window)
{
    const auto entry = normalRects().find(window);
    return entry != normalRects().end() ? entry->second : wxRect(0, 0, -1, -1);
}

std::shared_ptr<SettingsProperty> GeometrySetting(const String& key, wxWindow* window)
{
    // Tracking starts with the property, ahead of the first save. Both functions hold the plain
    // window pointer, so the property must not be read or set after the window is destroyed. With
    // a null window it reads as empty text and setting it does nothing.
    trackNormalRect(window);
    return std::make_shared<SettingsPropertyLambda>(
        key, [window]() -> Variant { return Variant(geometryText(window)); },
        [window](const Variant& value) { applyGeometryText(window, value.toString()); });
}

} // namespace kelm::gui::wx
