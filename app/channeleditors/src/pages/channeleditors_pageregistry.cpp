/*
 * Keeps one table from channel type to page factory, which registration changes and the other
 * functions only read.
 */
#include "pages/channeleditors_pageregistry.h"

#include <map>
#include <utility>

namespace {

std::map<ChannelSensorType, ChannelEditorPageFactory>& factories()
{
    // Built on first use, so start-up code can register pages without depending on the order of
    // static initialisation.
    static std::map<ChannelSensorType, ChannelEditorPageFactory> table;
    return table;
}

} // namespace

ChannelEditorPageFactory registerChannelEditorPage(ChannelSensorType type, ChannelEditorPageFactory factory)
{
    auto& table = factories();
    ChannelEditorPageFactory before;
    if (const auto found = table.find(type); found != table.end()) {
        // Taken out before the entry is erased, so the caller can restore it.
        before = std::move(found->second);
        table.erase(found);
    }
    if (factory)
        table.emplace(type, std::move(factory));
    return before;
}

ChannelEditorPage* createChannelEditorPage(ChannelSensorType type, wxWindow* parent)
{
    const auto& table = factories();
    const auto found = table.find(type);
    return found != table.end() ? found->second(parent) : nullptr;
}

bool hasChannelEditorPage(ChannelSensorType type)
{
    return factories().count(type) != 0;
}
