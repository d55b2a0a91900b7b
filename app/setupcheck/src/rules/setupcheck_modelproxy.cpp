#include "rules/setupcheck_modelproxy.h"

#include "gui/icons/kelm_gui_wx_icon.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"

#include <vector>

SetupCheckViewTraits::SetupCheckViewTraits()
{
    // The columns as the model defines them, in their order; only the severity's picture
    // changes from the icon's name to the icon.
    const std::vector<Column> defined = columns();
    clearColumns();
    for (std::size_t index = 0; index < defined.size(); ++index) {
        Column& column = addColumn(defined[index].title);
        column = defined[index];
        if (index == 0)
            column.values[kelm::ValueRole::Image] = [](const std::unique_ptr<SetupCheckItem>& row) {
                const kelm::String& name = severityIcon(row->severity);
                return name.empty() ? kelm::Variant() : kelm::gui::wx::iconToVariant(kelm::gui::wx::findIcon(name.toUtf8()));
            };
    }
}

SetupCheckModelProxy::SetupCheckModelProxy() = default;

SetupCheckModelProxy::~SetupCheckModelProxy() = default;
