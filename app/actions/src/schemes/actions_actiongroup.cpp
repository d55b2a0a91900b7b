#include "schemes/actions_actiongroup.h"

#include "base/kelm_stringarg.h"
#include "data/kelm_archive.h"
#include "gui/commands/kelm_gui_actionlabels.h"
#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/commands/kelm_gui_wx_menu.h"

#include <wx/log.h>

#include <algorithm>
#include <optional>

namespace actions {

namespace {

using kelm::String;

bool sameKeys(const wxAcceleratorEntry& a, const wxAcceleratorEntry& b)
{
    return a.GetFlags() == b.GetFlags() && a.GetKeyCode() == b.GetKeyCode();
}

// The toolkit's parser reads everything after the first tab, as it does behind a label's
// tab. It reads any single character as a key, but writes only printable ASCII and its named
// keys: a key it could not write back is taken as not parsing.
std::optional<wxAcceleratorEntry> parseAccelerator(const String& text)
{
    // Control characters trip the parser; an empty text is a removed shortcut.
    if (text.empty() || std::any_of(text.begin(), text.end(), [](wxUniChar c) { return c < 32U; }))
        return std::nullopt;
    // The parser logs every text it refuses; refusing is an answer here, not a fault.
    const wxLogNull quiet;
    wxAcceleratorEntry parsed;
    if (!parsed.FromString(L"\t" + text) || !kelm::gui::wx::isAcceleratorKeyWritable(parsed.GetKeyCode()))
        return std::nullopt;
    return parsed;
}

String actionText(const ActionInfo& row)
{
    return kelm::gui::wx::plainLabelText(row.action->label);
}

// As the file holds it: the toolkit's form, which it parses back.
String shortcutText(const ActionInfo& row)
{
    return kelm::gui::wx::acceleratorText(row.accelerator);
}

// As the menus show it.
String shortcutDisplayText(const ActionInfo& row)
{
    return kelm::gui::wx::acceleratorDisplayText(row.accelerator);
}

} // namespace

bool ActionInfo::isDefault() const
{
    return sameKeys(accelerator, action->defaultAccelerator);
}

void ActionInfo::resetToDefault()
{
    accelerator = action->defaultAccelerator;
}

void ActionInfo::setShortcut(int flags, int keyCode)
{
    accelerator.Set(flags, keyCode, action->id);
}

ActionFieldTraits::ActionFieldTraits()
{
    auto& action = addColumn(String());
    action.titleFunction = [] { return kelm::translate(L"Action"); };
    action.displayText = actionText;
    auto& shortcut = addColumn(String());
    shortcut.titleFunction = [] { return kelm::translate(L"Shortcut"); };
    shortcut.displayText = shortcutDisplayText;
}

String ActionFieldTraits::getDisplayText(const ActionInfo& row, int column) const
{
    return column == ActionColumn ? actionText(row) : shortcutDisplayText(row);
}

void ActionGroup::serialize(kelm::Archive& archive)
{
    if (archive.isLoading())
        load(archive);
    else
        save(archive);
}

void ActionGroup::load(kelm::Archive& archive)
{
    for (ActionInfo& row : m_rows.rows())
        row.resetToDefault();
    kelm::ArchiveChildElementCursor elements(scheme_file::ActionElement, archive);
    while (elements.nextChildElement()) {
        String identifier;
        archive.serializeAttribute(scheme_file::NameAttribute, identifier);
        ActionInfo* const row = findRow(identifier);
        if (row == nullptr)
            continue;
        String text;
        archive.serializeAttribute(scheme_file::AcceleratorAttribute, text);
        if (const std::optional<wxAcceleratorEntry> parsed = parseAccelerator(text))
            row->setShortcut(parsed->GetFlags(), parsed->GetKeyCode());
        else
            row->clearShortcut();
    }
    m_rows.emitReset();
}

void ActionGroup::save(kelm::Archive& archive)
{
    for (const ActionInfo& row : m_rows.rows()) {
        if (row.isDefault() || row.action->idText.empty())
            continue;
        kelm::ArchiveElementScope element(archive, true);
        archive.beginElement(scheme_file::ActionElement);
        String identifier = row.action->idText;
        archive.serializeAttribute(scheme_file::NameAttribute, identifier);
        // A row with flags but no key has no text: it reads back as no shortcut.
        String text = shortcutText(row);
        archive.serializeAttribute(scheme_file::AcceleratorAttribute, text);
    }
}

ActionInfo* ActionGroup::findRow(const String& identifier)
{
    // A nameless element names no action: rows whose action has no identifier are never
    // written, so none may be read either.
    if (identifier.empty())
        return nullptr;
    for (ActionInfo& row : m_rows.rows()) {
        if (row.action->idText == identifier)
            return &row;
    }
    return nullptr;
}

} // namespace actions
