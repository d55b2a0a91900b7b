#include "app_resources.h"

#include "app_embedded.h"
#include "setup_resources.h"

#include "gui/app/kelm_gui_wx_app.h"
#include "gui/app/kelm_gui_wx_imageresources.h"

#include <algorithm>
#include <array>

namespace app {

namespace {

constexpr std::array<std::string_view, 3> TextNames = {"screenmill_metrics_ids.xml", "help-default-jqv.xml",
                                                       "help-default.xml"};
constexpr std::array<int, 6> SixScales = {100, 125, 150, 200, 300, 400};

constexpr std::array<std::string_view, 245> SixScaleNames = {
    "alarms.png", "animation.png", "app-update.48x48.png", "app-update.png", "arrow-back.png",
    "arrow-down.png", "arrow-forward.png", "arrow-up.png", "beacon-hover.48x48.png", "beacon-press.48x48.png",
    "beacon.48x48.png", "binoculars.png", "box-checked.png", "box-unchecked.png", "brightness.png",
    "calculate.png", "camera.png", "can-bus.png", "can-message.png", "can-node.png", "can-signal-info.png",
    "can-signal.png", "channels.png", "chevron-down.png", "chevron-left.png", "chevron-right-double.png",
    "chevron-right.png", "chevron-up.png", "clipboard.png", "close.png", "cog.48x48.png", "cog.png",
    "cogs.png", "collapse-left.png", "connect.48x48.png", "connect.png", "convert.png", "copy.png",
    "countdown.png", "cross.png", "cut.png", "dark-calculate.png", "dark-can-signal-info.png",
    "dark-connect.png", "dark-cross.png", "dark-delete.png", "dark-disconnect.png", "dark-dock_bottom.png",
    "dark-dock_bottom_hover.png", "dark-dock_inside.png", "dark-dock_inside_hover.png", "dark-dock_left.png",
    "dark-dock_left_hover.png", "dark-dock_right.png", "dark-dock_right_hover.png", "dark-dock_top.png",
    "dark-dock_top_hover.png", "dark-error.48x48.png", "dark-error.png", "dark-folder-open-drop.png",
    "dark-folder-open.png", "dark-info.48x48.png", "dark-info.png", "dark-new.png", "dark-obdii-db.png",
    "dark-obdii-scan.png", "dark-obdii.png", "dark-plus.png", "dark-question.48x48.png", "dark-save.png",
    "dark-saveas.png", "dark-tick.48x48.png", "dark-tick.png", "dark-upload-go.png",
    "dark-warning-overlay.png", "dark-warning.48x48.png", "dark-warning.png", "debug.png", "delete.png",
    "disconnect.png", "display-all.png", "display.48x48.png", "display.png", "dock_autohide.png",
    "dock_bottom.png", "dock_bottom_hover.png", "dock_close.png", "dock_inside.png", "dock_inside_hover.png",
    "dock_left.png", "dock_left_hover.png", "dock_pinned.png", "dock_right.png", "dock_right_hover.png",
    "dock_top.png", "dock_top_hover.png", "download.png", "drop-down.png", "error.48x48.png", "error.png",
    "events.png", "expand-right.png", "firmware-upload.png", "fit-bounds.png", "folder-open-drop.png",
    "folder-open.48x48.png", "folder-open.png", "folder.png", "format-bold.png", "format-italic.png",
    "format-underlined.png", "fullscreen.png", "gauge-animation.16x16.png", "gauge-arc.16x16.png",
    "gauge-bar-hs.16x16.png", "gauge-bar-ht.16x16.png", "gauge-bar-tacho.16x16.png", "gauge-bar-vs.16x16.png",
    "gauge-bar-vt.16x16.png", "gauge-bit.16x16.png", "gauge-camera.16x16.png", "gauge-cross-hair.16x16.png",
    "gauge-file-explorer.16x16.png", "gauge-graph.16x16.png", "gauge-group.16x16.png",
    "gauge-image.16x16.png", "gauge-limiter.16x16.png", "gauge-menu.16x16.png", "gauge-needle.16x16.png",
    "gauge-onscreen-led.16x16.png", "gauge-round-tacho.16x16.png", "gauge-shape.16x16.png",
    "gauge-text-history.16x16.png", "gauge-text-input.16x16.png", "gauge-text-msg.16x16.png",
    "gauge-text.16x16.png", "gauge-unknown.16x16.png", "gauge-value.16x16.png", "gauge-warning.16x16.png",
    "go.png", "graphic-multi.png", "graphic-single.png", "group.png", "help.png", "history.png", "home.png",
    "icon-brinmoor-labs.png", "image.png", "info.48x48.png", "info.png", "insert-row.png", "jqv_logo_150.png",
    "kelm_logo_150.png", "key.png", "keyboard.png", "label.png", "lap-timing.png", "layout-edit.png",
    "layout-lock-black.png", "layout-lock.png", "led-group.png", "led-rule.png", "link-add.png",
    "link-break.png", "lock.48x48.png", "lock.png", "log-channel.png", "logger.png", "logic.png",
    "logo-brinmoor-labs-dark.png", "logo-brinmoor-labs.png", "lowside-driver.png", "minus.png",
    "more-horiz.png", "navigate.png", "new.png", "night.png", "obdii-db.png", "obdii-scan.png", "obdii.png",
    "odometer.png", "page.png", "paragraph-center.png", "paragraph-justify.png", "paragraph-left.png",
    "paragraph-right.png", "paste.png", "pdu.png", "pencil.png", "play-hover.48x48.png", "play.48x48.png",
    "plus.png", "program-clock.png", "properties.png", "quorin_display_editor.png", "quorin_logo.png",
    "radio-checked.png", "radio-unchecked.png", "redo.png", "refresh.png", "reset-default.png",
    "save.48x48.png", "save.png", "saveas.png", "screen-clear.png", "screen-duplicate.png", "search.png",
    "select-all.png", "select-none.png", "serialnum.png", "shift-lights.png", "simulator.png", "skip.png",
    "snap.png", "star-border.png", "star-filled.png", "stop-hover.48x48.png", "stop.48x48.png",
    "tacho-round.png", "theme.png", "tick.48x48.png", "tick.png", "timer.png", "track.png", "undo.png",
    "ungroup.png", "units.48x48.png", "units.png", "update.png", "upload-go.png", "upload.png",
    "usage-stats.48x48.png", "usage-stats.png", "varko-icon.png", "warning-overlay.png", "warning.48x48.png",
    "warning.png", "warningmsg.png", "wrench.png", "z-lower.png", "z-raise.png", "z-to-back.png",
    "z-to-front.png", "zoom-in.png", "zoom-out.png",
};

constexpr std::array<std::string_view, 27> SingleScaleNames = {
    "big_checklist.png", "big_connection_mgr.png", "big_error.png", "big_globe.png", "big_info.png",
    "big_question.png", "big_recycle.png", "big_success.png", "big_warning.png", "bigfolder.png",
    "colours.png", "dash_blank_jqv.png", "dash_blank_quorin.png", "dock_btn_locked.png",
    "dock_btn_nosplit.png", "dock_btn_split.png", "dock_btn_unlocked.png", "dock_config.png",
    "dock_dotdotdot.png", "dock_group_off.png", "dock_group_on.png", "dock_insert.png",
    "dock_insert_hover.png", "dock_markers.png", "empty.png", "general.png", "wn95.png",
};

constexpr std::array<std::string_view, 27> SvgNames = {
    "gauge-animation.svg", "gauge-arc.svg", "gauge-bar-hs.svg", "gauge-bar-ht.svg", "gauge-bar-tacho.svg",
    "gauge-bar-vs.svg", "gauge-bar-vt.svg", "gauge-bit.svg", "gauge-camera.svg", "gauge-cross-hair.svg",
    "gauge-file-explorer.svg", "gauge-graph.svg", "gauge-group.svg", "gauge-image.svg", "gauge-limiter.svg",
    "gauge-menu.svg", "gauge-needle.svg", "gauge-onscreen-led.svg", "gauge-round-tacho.svg",
    "gauge-shape.svg", "gauge-text-history.svg", "gauge-text-input.svg", "gauge-text-msg.svg",
    "gauge-text.svg", "gauge-unknown.svg", "gauge-value.svg", "gauge-warning.svg",
};

std::vector<ResourceRow> makeTable()
{
    std::vector<ResourceRow> rows;
    rows.reserve(TextNames.size() + SixScaleNames.size() * SixScales.size() + SingleScaleNames.size() +
                 SvgNames.size());
    for (const std::string_view name : TextNames)
        rows.push_back({"string", name, 0, resourceIdentifier(name, 0, false)});
    for (const std::string_view name : SixScaleNames)
        for (const int scale : SixScales)
            rows.push_back({"png", name, scale, resourceIdentifier(name, scale, true)});
    for (const std::string_view name : SingleScaleNames)
        rows.push_back({"png", name, 100, resourceIdentifier(name, 100, false)});
    for (const std::string_view name : SvgNames)
        rows.push_back({"svg", name, 100, resourceIdentifier(name, 100, false)});
    return rows;
}

} // namespace

std::string resourceIdentifier(std::string_view name, int scale, bool sixScales)
{
    std::string file(name);
    if (sixScales) {
        const std::size_t dot = file.rfind('.');
        file.insert(dot == std::string::npos ? file.size() : dot, ".x" + std::to_string(scale));
    }
    std::string identifier = "IDR___";
    for (const char c : file) {
        if (c == '_')
            identifier += "__";
        else if (c == '-')
            identifier += "_m";
        else if (c == '.')
            identifier += "_n";
        else
            identifier += c;
    }
    return identifier;
}

std::span<const ResourceRow> resourceTable()
{
    static const std::vector<ResourceRow> rows = makeTable();
    return rows;
}

std::vector<EmbeddedArray> programEmbeddedArrays()
{
    std::vector<EmbeddedArray> arrays;
    for (const app_embedded::Resource& r : app_embedded::all())
        arrays.push_back({r.id, r.bytes});
    for (const setup_resources::Resource& r : setup_resources::all())
        arrays.push_back({r.id, r.bytes});
    return arrays;
}

void registerEmbeddedResources(kelm::gui::wx::ImageResourceCollection& collection,
                               std::span<const EmbeddedArray> arrays)
{
    std::vector<EmbeddedArray> byIdentifier(arrays.begin(), arrays.end());
    const auto less = [](const EmbeddedArray& a, const EmbeddedArray& b) { return a.identifier < b.identifier; };
    std::sort(byIdentifier.begin(), byIdentifier.end(), less);
    for (const ResourceRow& row : resourceTable()) {
        const auto found = std::lower_bound(byIdentifier.begin(), byIdentifier.end(),
                                            EmbeddedArray{row.identifier, {}}, less);
        if (found == byIdentifier.end() || found->identifier != row.identifier)
            continue;
        collection.add({std::string(row.kind), std::string(row.fileName), row.scale, found->bytes});
    }
}

void registerEmbeddedResources()
{
    if (kelm::gui::wx::App* const app = kelm::gui::wx::App::instance())
        registerEmbeddedResources(app->imageResources(), programEmbeddedArrays());
}

} // namespace app
