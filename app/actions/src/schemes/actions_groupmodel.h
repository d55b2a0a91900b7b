// ActionGroupModel: a working copy of the main window's changeable shortcuts, in seven named
// groups, read from and written to scheme files ("*.kelmsmact", XML):
//   <actions name="Mine">                 (the scheme's name; may be empty)
//     <group name="File"> ...the group's changed rows... </group>
//     ... one group element per group, in model order, empty ones included ...
//   </actions>
// It is built from the actions' current shortcuts and reaches them again only by apply.
#pragma once

#include "schemes/actions_actiongroup.h"

#include "base/kelm_string.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"

namespace actions {

class ActionRegistry;

// One column "Category": the group's name.
class ActionGroupFieldTraits : public kelm::ModelTraits<ActionGroupPtr>
{
public:
    ActionGroupFieldTraits();
    kelm::String getDisplayText(const ActionGroupPtr& row, int column) const override;
};

// What findByAccelerator found: the row and its group, both null when none.
struct AcceleratorMatch
{
    ActionGroup* group = nullptr;
    ActionInfo* row = nullptr;

    explicit operator bool() const noexcept { return row != nullptr; }
};

class ActionGroupModel : public kelm::DequeModel<ActionGroupPtr, ActionGroupFieldTraits>
{
public:
    // The seven groups in order ("File", "Edit", "View", "Screen", "Tools", "Configure",
    // "Context Menu"), each row with its action's current shortcut. An identifier of a group
    // that the registry does not hold has no row. The registry must outlive the model.
    explicit ActionGroupModel(ActionRegistry& registry);
    ActionGroupModel(const ActionGroupModel&) = delete;
    ActionGroupModel& operator=(const ActionGroupModel&) = delete;

    // False, with nothing changed, when no file is at path. Otherwise reads the scheme name
    // (when the file has one) and each group element of a known name (exact); groups the file
    // does not mention keep their rows. The archive's errors pass to the caller, and so does
    // an ArchiveException for a document that is not a scheme; either way nothing changed.
    bool load(const kelm::String& path);
    // Writes the scheme file (safely: a failed save leaves the old file); an empty name
    // stands for schemeName. The archive's errors pass.
    bool save(const kelm::String& path, const kelm::String& name);
    // save(userActionsPath(), "").
    bool saveUserFile();

    // Each row's keys become its action's current accelerator, and schemeName the registry's.
    // The caller has the action handler re-apply the actions to menus and key tables.
    void apply();
    // Every row to its action's default; schemeName empty.
    void resetToDefaults();
    bool isAllDefault() const;
    // The first row, groups and rows in order, with these flags and key code; none for no
    // shortcut (0, 0), since rows without a shortcut do not clash.
    AcceleratorMatch findByAccelerator(int flags, int keyCode) const;

    ActionRegistry& registry() const noexcept { return m_registry; }

    // The scheme the shortcuts came from; empty for the defaults or hand edits.
    kelm::String schemeName;

private:
    void read(kelm::Archive& archive, const kelm::String& path);
    ActionGroup* findGroup(const kelm::String& name) const;

    ActionRegistry& m_registry;
};

} // namespace actions
