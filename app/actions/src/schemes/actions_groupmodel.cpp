/*
 * Builds an editable copy of the shortcuts from a fixed table of identifiers and moves it between
 * the live actions, scheme files and the defaults. The constructor copies accelerators in from the
 * registry, load lays a file's groups over them, and apply is the step that writes back to the
 * actions. Each row points at a registry action, so a change to a row stays in the copy until
 * then. Loading and saving share ActionGroup::serialize for a group's content, while the code here
 * handles the root, the names and the order of groups.
 */
#include "schemes/actions_groupmodel.h"

#include "registry/actions_registry.h"
#include "schemes/actions_userfile.h"

#include "base/kelm_stringarg.h"
#include "data/kelm_archive.h"
#include "data/kelm_archiveexception.h"
#include "gui/commands/kelm_gui_wx_action.h"
#include "system/kelm_fileinfo.h"
#include "xml/kelm_archivexml.h"

#include <initializer_list>

namespace actions {

namespace {

using kelm::String;

struct GroupRows
{
    // Shown under Category and also written as the group's name attribute, which findGroup
    // compares exactly. A renamed group would therefore be skipped when a file with the former
    // name is loaded.
    const wchar_t* name;
    // The order is the row order in the model, and so decides which row findByAccelerator meets
    // first.
    std::initializer_list<const wchar_t*> identifiers;
};

// The changeable commands; every other action keeps the shortcut of its help entry.
const GroupRows Groups[] = {
    {L"File",
     {L"actions/fileNew", L"actions/fileOpen", L"actions/fileSave", L"actions/fileSaveAs",
      L"actions/fileSaveNewVersion", L"actions/uploadToDisplay", L"actions/downloadFromDisplay",
      L"actions/closeSetup", L"actions/exit"}},
    {L"Edit",
     {L"actions/undo", L"actions/redo", L"actions/undoHistory", L"actions/editCut", L"actions/editCopy",
      L"actions/editPaste", L"actions/editDelete", L"actions/selectAll", L"actions/selectNone", L"actions/group",
      L"actions/ungroup", L"actions/raise", L"actions/lower", L"actions/raiseToTop", L"actions/lowerToBottom",
      L"actions/selectPrevious", L"actions/selectNext"}},
    {L"View", {L"actions/resetWorkspaceLayout", L"actions/toggleFullscreen", L"actions/setupCheck"}},
    {L"Screen",
     {L"actions/screenClear", L"actions/screenMove", L"actions/screenDuplicate", L"actions/screenImport",
      L"actions/screenExport", L"actions/screenSelect", L"actions/screenEnable"}},
    {L"Tools", {L"actions/programClock", L"actions/uploadFirmware"}},
    {L"Configure", {L"actions/unitPreferences", L"actions/preferences", L"actions/keyboardShortcuts"}},
    {L"Context Menu",
     {L"actions/context/configureView", L"actions/context/renameView", L"actions/context/screenShot"}},
};

} // namespace

ActionGroupFieldTraits::ActionGroupFieldTraits()
{
    auto& column = addColumn(String());
    column.titleFunction = [] { return kelm::translate(L"Category"); };
    column.displayText = [](const ActionGroupPtr& group) { return group->name(); };
}

String ActionGroupFieldTraits::getDisplayText(const ActionGroupPtr& row, int /*column*/) const
{
    return row->name();
}

ActionGroupModel::ActionGroupModel(ActionRegistry& registry) : m_registry(registry)
{
    for (const GroupRows& entry : Groups) {
        const ActionGroupPtr group = kelm::makeRC<ActionGroup>(entry.name);
        for (const wchar_t* identifier : entry.identifiers) {
            kelm::gui::wx::Action* const action = registry.find(identifier);
            // Skipping unknown identifiers here is what lets apply and the other loops use
            // row.action without a null check.
            if (action != nullptr)
                group->rows().rows().push_back(ActionInfo{action, action->accelerator});
        }
        // Added even when no identifier was found, so group positions do not depend on the
        // registry.
        rows().push_back(group);
    }
}

bool ActionGroupModel::load(const String& path)
{
    if (!kelm::PathExists(path))
        return false;
    kelm::ArchiveXml archive(path, kelm::Archive::Load);
    // The text is parsed whole here and the root checked before the first change, so a
    // file that fails changes nothing.
    read(archive, path);
    return true;
}

void ActionGroupModel::read(kelm::Archive& archive, const String& path)
{
    kelm::ArchiveElementScope root(archive, true);
    // Whatever the file is, it was not written as a scheme: reading it as one would reset
    // shortcuts from a file that does not speak of them.
    if (!archive.beginElement(scheme_file::RootElement))
        throw kelm::ArchiveException(kelm::translate(L"\"%1\" is not a keyboard shortcut file").arg(path));
    // Read after the root check, so a foreign document cannot alter the scheme name.
    archive.serializeAttribute(scheme_file::NameAttribute, schemeName);
    kelm::ArchiveChildElementCursor elements(scheme_file::GroupElement, archive);
    while (elements.nextChildElement()) {
        // Declared inside the loop, so a group element without a name does not inherit the one
        // before it.
        String name;
        archive.serializeAttribute(scheme_file::NameAttribute, name);
        if (ActionGroup* const group = findGroup(name))
            group->serialize(archive);
    }
}

bool ActionGroupModel::save(const String& path, const String& name)
{
    kelm::ArchiveXml archive(path, kelm::Archive::Save);
    archive.setNewlines(true);
    {
        kelm::ArchiveElementScope root(archive, true);
        archive.beginElement(scheme_file::RootElement);
        // serializeAttribute also fills its argument when loading, so it is given a local copy.
        // Saving as "Track" while schemeName is "Before" writes "Track" and leaves "Before" in the
        // model.
        String written = name.empty() ? schemeName : name;
        archive.serializeAttribute(scheme_file::NameAttribute, written);
        for (const ActionGroupPtr& group : rows()) {
            kelm::ArchiveElementScope element(archive, true);
            archive.beginElement(scheme_file::GroupElement);
            String groupName = group->name();
            archive.serializeAttribute(scheme_file::NameAttribute, groupName);
            group->serialize(archive);
        }
    }
    // Comes after the block, whose end has already run the destructors of the element scopes.
    archive.close();
    return true;
}

bool ActionGroupModel::saveUserFile()
{
    // The empty name makes save fall back on schemeName, which loadUserActions hands to the
    // registry at the next start.
    return save(userActionsPath(), String());
}

void ActionGroupModel::apply()
{
    for (const ActionGroupPtr& group : rows()) {
        for (const ActionInfo& row : group->rows().rows()) {
            const wxAcceleratorEntry& current = row.action->accelerator;
            // An unchanged action is not marked, so the handler's pass re-applies only the others.
            if (current.GetFlags() == row.flags() && current.GetKeyCode() == row.keyCode())
                continue;
            kelm::gui::wx::setActionAccelerator(*row.action, row.flags(), row.keyCode());
        }
    }
    // Copied even when no accelerator differed, since choosing a scheme can change the name alone.
    m_registry.schemeName = schemeName;
}

void ActionGroupModel::resetToDefaults()
{
    for (const ActionGroupPtr& group : rows()) {
        for (ActionInfo& row : group->rows().rows())
            row.resetToDefault();
        // The rows were changed in place, so the model announces it once, after the group's last
        // row.
        group->rows().emitReset();
    }
    schemeName.clear();
}

bool ActionGroupModel::isAllDefault() const
{
    // Judges the rows alone; schemeName may be set although each row has its default.
    for (const ActionGroupPtr& group : rows()) {
        for (const ActionInfo& row : group->rows().rows()) {
            if (!row.isDefault())
                return false;
        }
    }
    return true;
}

AcceleratorMatch ActionGroupModel::findByAccelerator(int flags, int keyCode) const
{
    if (flags == 0 && keyCode == 0)
        return {};
    for (const ActionGroupPtr& group : rows()) {
        // The groups are held by pointer, so this const method can still hand out a row the caller
        // may change.
        for (ActionInfo& row : group->rows().rows()) {
            if (row.flags() == flags && row.keyCode() == keyCode)
                return {group.get(), &row};
        }
    }
    return {};
}

ActionGroup* ActionGroupModel::findGroup(const String& name) const
{
    for (const ActionGroupPtr& group : rows()) {
        if (group->name() == name)
            return group.get();
    }
    return nullptr;
}

} // namespace actions
