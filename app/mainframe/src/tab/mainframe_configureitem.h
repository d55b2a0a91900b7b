// One page of the configure tab as a row of its page list: the page window once built, how
// to build it, its icon, title and warning mark, its id and name. The sidebar shows the list
// through a row-hiding proxy, one column: the title, the icon (role 10) and the warning mark
// (role 9).
#pragma once

#include "base/kelm_string.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"

#include <cstdint>
#include <functional>

class AppPanel;
class wxWindow;

struct ConfigureItem
{
    // Null until the page is built.
    wxWindow* window = nullptr;
    // The same page as an AppPanel; null when it is none.
    AppPanel* panel = nullptr;
    // Builds the page with the tab as parent; empty for the pages built with the tab.
    std::function<wxWindow*()> creator;
    kelm::gui::wx::Icon icon;
    kelm::String title;
    // The sidebar draws the warning overlay on the icon while set.
    bool warning = false;
    std::int32_t id = 0;
    kelm::String name;
};

// The tab's typed handle on one page kind: null until the page is built.
template <class Page>
struct ConfigurePageRef
{
    Page* page = nullptr;
    std::int32_t id = 0;
};

class ConfigureItemTraits : public kelm::ModelTraits<ConfigureItem>
{
public:
    static constexpr int IconRole = 10;
    static constexpr int WarningRole = 9;

    ConfigureItemTraits();

    kelm::String getDisplayText(const ConfigureItem& row, int column) const override;
};

using ConfigurePageList = kelm::VectorModel<ConfigureItem, ConfigureItemTraits>;
