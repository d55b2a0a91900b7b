/*
 * Fills a combo box with the discovered plug-ins that the setup's display type accepts, and hands
 * out the selected one. A refresh remembers the selected path, empties the rows, runs the
 * discovery again and copies the accepted plug-ins into m_listed, whose elements the rows point
 * at. It then selects the remembered path again or falls back to the default plug-in.
 */
#include "plugins/simulator_pluginselector.h"

#include "catalogue/setup_displaydefinition.h"
#include "document/setup_setup.h"

#include "base/kelm_stringarg.h"

#include <wx/dcscreen.h>
#include <wx/settings.h>

#include <algorithm>

SimPluginSelector::SimPluginSelector(wxWindow* parent, SimPluginDiscovery discovery)
    : ComboBox(parent, wxCB_READONLY), m_discovery(std::move(discovery))
{
    wxScreenDC dc;
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    // The width comes from a sample text in the GUI font, so it does not depend on which plug-ins
    // are found.
    const wxSize size(dc.GetTextExtent(WidthSample).GetWidth() + ExtraWidth, wxDefaultCoord);
    SetInitialSize(size);
    SetMinSize(wxSize(size.GetWidth(), GetBestSize().GetHeight()));
    setHint(kelm::translate(L"No Firmware Selected"));
}

void SimPluginSelector::refresh(const std::shared_ptr<Setup>& setup)
{
    // Without a setup the list of names is empty, which lists every plug-in.
    refresh(setup ? setup->displayDefinition().typeNames : std::vector<kelm::String>());
}

void SimPluginSelector::refresh(const std::vector<kelm::String>& acceptedNames)
{
    const SimPluginInfo* previous = selectedPlugin();
    // The path is copied because previous points into m_listed, which is emptied below.
    const kelm::String previousPath = previous ? previous->path : kelm::String();
    clear();
    SetValue(wxString());
    m_listed.clear();
    m_discovery.discover();
    for (const SimPluginInfo& plugin : m_discovery.plugins()) {
        const bool accepted = acceptedNames.empty() ||
                              std::find(acceptedNames.begin(), acceptedNames.end(), plugin.name) != acceptedNames.end();
        if (accepted)
            m_listed.push_back(plugin);
    }
    // The rows are added in a second loop, when m_listed has its final size: growing the vector
    // could move its elements and leave the rows with dangling pointers.
    std::vector<const SimPluginInfo*> rows;
    for (const SimPluginInfo& plugin : m_listed) {
        append(plugin.displayText(), const_cast<SimPluginInfo*>(&plugin));
        rows.push_back(&plugin);
    }
    const auto kept = std::find_if(m_listed.begin(), m_listed.end(),
                                   [&](const SimPluginInfo& p) { return !previousPath.empty() && p.path == previousPath; });
    int row = 0;
    // Rows are appended in the order of m_listed, so a position there is also the row number.
    if (kept != m_listed.end())
        row = static_cast<int>(kept - m_listed.begin());
    else if (const std::optional<std::size_t> best = defaultPluginIndex(rows))
        row = static_cast<int>(*best);
    if (!m_listed.empty())
        selectRow(row);
}

const SimPluginInfo* SimPluginSelector::selectedPlugin() const
{
    const int row = currentRow();
    if (row < 0 || row >= count())
        return nullptr;
    return static_cast<const SimPluginInfo*>(clientObject(row));
}
