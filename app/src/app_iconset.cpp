#include "app_iconset.h"

#include "app_icons.h"

#include "gui/app/kelm_gui_wx_imageresources.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace app {

namespace {

constexpr std::string_view TableFile = "icons.csv";
constexpr std::string_view DarkPrefix = "dark-";

std::string_view textOf(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The table is embedded beside the drawings; its lines are "name,file,art" under a header.
// Its text is ours, so a malformed line is a build fault and ends the program loudly.
std::vector<ProgramIcon> readTable()
{
    std::string_view text = textOf(app_icons::find(TableFile));
    std::vector<ProgramIcon> icons;
    bool header = true;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view row = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (!row.empty() && row.back() == '\r')
            row.remove_suffix(1);
        if (row.empty() || std::exchange(header, false))
            continue;
        const std::size_t first = row.find(',');
        const std::size_t second = first == std::string_view::npos ? first : row.find(',', first + 1);
        if (second == std::string_view::npos)
            throw std::logic_error("icon table row without three fields: " + std::string(row));
        icons.push_back({row.substr(0, first), row.substr(first + 1, second - first - 1), row.substr(second + 1)});
    }
    std::sort(icons.begin(), icons.end(), [](const ProgramIcon& a, const ProgramIcon& b) { return a.name < b.name; });
    return icons;
}

std::vector<IconResource> collectResources()
{
    std::vector<IconResource> resources;
    for (const app_icons::Resource& r : app_icons::all())
        if (r.name.ends_with(".svg") && !r.name.starts_with(DarkPrefix))
            resources.push_back({"svg", r.name, 100, r.bytes});
    std::sort(resources.begin(), resources.end(),
              [](const IconResource& a, const IconResource& b) { return a.file < b.file; });
    std::vector<IconResource> withDark;
    withDark.reserve(resources.size() * 2);
    for (const IconResource& light : resources) {
        withDark.push_back(light);
        // The dark file's name lives in the embedded table, so the view outlives this call.
        for (const app_icons::Resource& r : app_icons::all())
            if (r.name.size() == DarkPrefix.size() + light.file.size() && r.name.starts_with(DarkPrefix) &&
                r.name.ends_with(light.file))
                withDark.push_back({"svg", r.name, 100, r.bytes});
    }
    return withDark;
}

} // namespace

std::span<const ProgramIcon> programIcons()
{
    static const std::vector<ProgramIcon> icons = readTable();
    return icons;
}

const ProgramIcon* findProgramIcon(std::string_view name)
{
    const std::span<const ProgramIcon> icons = programIcons();
    const auto found = std::lower_bound(icons.begin(), icons.end(), name,
                                        [](const ProgramIcon& icon, std::string_view n) { return icon.name < n; });
    return found != icons.end() && found->name == name ? &*found : nullptr;
}

std::span<const IconResource> iconResources()
{
    static const std::vector<IconResource> resources = collectResources();
    return resources;
}

void addProgramIcons(kelm::gui::wx::ImageResourceCollection& collection)
{
    const std::string dark(DarkPrefix);
    for (const ProgramIcon& icon : programIcons()) {
        const std::string name(icon.name);
        collection.add({"svg", name, 100, iconFileBytes(icon.file)});
        collection.add({"svg", dark + name, 100, iconFileBytes(dark + std::string(icon.file))});
    }
}

std::span<const std::uint8_t> iconFileBytes(std::string_view file)
{
    if (!file.ends_with(".svg"))
        return {};
    return app_icons::find(file);
}

} // namespace app
