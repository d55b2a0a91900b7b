#include "registry/actions_registry.h"

#include <utility>

namespace actions {

namespace {

ActionRegistry* g_current = nullptr;
CurrentPanelProvider& panelProvider()
{
    static CurrentPanelProvider provider;
    return provider;
}

} // namespace

void setCurrentPanelProvider(CurrentPanelProvider provider)
{
    panelProvider() = std::move(provider);
}

AppPanelHooks* currentAppPanel()
{
    const auto& provider = panelProvider();
    return provider ? provider() : nullptr;
}

ActionRegistry::ActionRegistry(kelm::gui::wx::Frame& /*owner*/, AppMainFrameHandlers& /*handlers*/)
{
    if (g_current == nullptr)
        g_current = this;
}

ActionRegistry::~ActionRegistry()
{
    if (g_current == this)
        g_current = nullptr;
}

ActionRegistry* ActionRegistry::current() noexcept
{
    return g_current;
}

kelm::gui::wx::Action* ActionRegistry::find(const kelm::String& identifier) const
{
    const auto found = m_index.find(identifier);
    return found == m_index.end() ? nullptr : found->second;
}

void ActionRegistry::add(const kelm::String& identifier, kelm::gui::wx::Action& action)
{
    m_index[identifier] = &action;
}

void ActionRegistry::remove(const kelm::gui::wx::Action& action)
{
    std::erase_if(m_index, [&action](const auto& entry) { return entry.second == &action; });
}

void ActionRegistry::refreshRecentFiles(const RecentFileList& /*list*/)
{
}

} // namespace actions
