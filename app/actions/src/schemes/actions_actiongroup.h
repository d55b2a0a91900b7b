// One group of changeable shortcuts: its rows (an action of the registry and the shortcut the
// row holds), the two columns a shortcut grid shows of them, and the group's part of a scheme
// file:
//   <group name="Edit">
//     <action name="actions/undo" accel=""/>          (Undo's default shortcut removed)
//     <action name="actions/editCopy" accel="Ctrl+Shift+C"/>
//   </group>
// Only rows that differ from their action's default are written; reading sets every row to
// its default first.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"

#include <wx/accel.h>

namespace kelm {
class Archive;
}

namespace kelm::gui::wx {
struct Action;
}

namespace actions {

// The names of a scheme file's elements and attributes, read and written by the groups and
// their model.
namespace scheme_file {
inline constexpr const wchar_t* RootElement = L"actions";
inline constexpr const wchar_t* GroupElement = L"group";
inline constexpr const wchar_t* ActionElement = L"action";
inline constexpr const wchar_t* NameAttribute = L"name";
inline constexpr const wchar_t* AcceleratorAttribute = L"accel";
} // namespace scheme_file

// One row: an action of the registry (never null) and the shortcut the row holds, which
// reaches the action only when a model applies it. Flags 0 with key code 0 is no shortcut.
struct ActionInfo
{
    kelm::gui::wx::Action* action = nullptr;
    wxAcceleratorEntry accelerator;

    int flags() const { return accelerator.GetFlags(); }
    int keyCode() const { return accelerator.GetKeyCode(); }
    bool hasShortcut() const { return flags() != 0 || keyCode() != 0; }
    // Flags and key code equal those of the action's default accelerator.
    bool isDefault() const;
    void resetToDefault();
    // The action's command id goes with the keys.
    void setShortcut(int flags, int keyCode);
    void clearShortcut() { accelerator = wxAcceleratorEntry(); }
};

// "Action": the label without mnemonic markers and without the text behind its tab;
// "Shortcut": the row's accelerator text, empty without one.
class ActionFieldTraits : public kelm::ModelTraits<ActionInfo>
{
public:
    enum Column : int
    {
        ActionColumn = 0,
        ShortcutColumn = 1,
    };

    ActionFieldTraits();
    kelm::String getDisplayText(const ActionInfo& row, int column) const override;
};

using ActionRows = kelm::DequeModel<ActionInfo, ActionFieldTraits>;

class ActionGroup : public kelm::RCObject
{
public:
    // No rows yet.
    explicit ActionGroup(const kelm::String& name) : m_name(name) {}

    // Stored and compared untranslated.
    const kelm::String& name() const noexcept { return m_name; }
    ActionRows& rows() noexcept { return m_rows; }
    const ActionRows& rows() const noexcept { return m_rows; }

    // Inside this group's element. Loading: every row to its default, then each "action" by
    // exact identifier within this group (unknown ones skipped); the rows announce a reset.
    // Saving: the rows that differ from their default and whose action has an identifier.
    void serialize(kelm::Archive& archive);

private:
    void load(kelm::Archive& archive);
    void save(kelm::Archive& archive);
    ActionInfo* findRow(const kelm::String& identifier);

    kelm::String m_name;
    ActionRows m_rows;
};

using ActionGroupPtr = kelm::RCPtr<ActionGroup>;

} // namespace actions
