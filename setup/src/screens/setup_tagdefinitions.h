// The defined tag names of a setup: the rules a tag name keeps, the ";"-joined tag list an item
// stores, the "tags.xml" files of the user and of all users, the setup's own definitions (items
// that follow undo) and the merged, sorted list of all three that the tag editors offer.
#pragma once

#include "document/setup_companions.h"
#include "document/setup_node.h"
#include "document/setup_tidmodel.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "data/kelm_variant.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"
#include "xml/kelm_dom.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class Setup;

// At most 32 UTF-16 units (counted as given, before trimming) of letters, digits, spaces and
// "+-._", and not blank once trimmed.
bool isValidTagName(const kelm::String& name);

// Where a name stands as a whole element of a ";"-joined list: [first, last) of its units.
struct TagListSpan
{
    std::size_t first = 0;
    std::size_t last = 0;
};

// The first whole element equal to the name; an occurrence inside a longer element is passed
// over and the search goes on. The empty name is never found.
std::optional<TagListSpan> findTagInList(const kelm::String& list, const kelm::String& name);
bool listHasTag(const kelm::String& list, const kelm::String& name);
// Removes the first whole element equal to the name with the ";" after it (only the element
// when it is the last); true when something went.
bool removeTagFromList(kelm::String& list, const kelm::String& name);

// "tags.xml" in the per-user data folder, and in the all-users folder (read, never written).
kelm::String userTagsFilePath();
kelm::String commonTagsFilePath();

// What a tags file gives its reader for one "tag" element.
struct TagDefinitionData
{
    kelm::String name;
};

// One "tags.xml" in memory: the whole document, so that elements and attributes this program
// does not know are written back as they were.
class TagDefinitionsFile final : public kelm::RCObject
{
public:
    // A missing file gives an empty document (nothing is written). kelm::Exception "Failed to
    // load tag definitions file: %0" for a file that cannot be read or parsed, "Tag
    // definitions file does not contain a root <tags> element: %0" for one without the root.
    static kelm::RCPtr<TagDefinitionsFile> load(const kelm::String& path);
    // A document holding only the root "tags".
    static kelm::RCPtr<TagDefinitionsFile> createEmpty();

    // Parses the file; false when it cannot be opened or parsed. The root is then the
    // top-level "tags" element, or none.
    bool read(const kelm::String& path);
    bool hasRoot() const { return m_root != nullptr; }

    // Each "tag" child of the root in document order, with its "name" as written.
    void forEachTag(const std::function<void(const TagDefinitionData&)>& visit) const;
    // The first "tag" child whose "name" is exactly the name; null when none.
    kelm::DomElement* findTag(const kelm::String& name) const;
    // Appends a "tag" unless one of that name exists.
    void addTag(const kelm::String& name);
    void removeTag(const kelm::String& name);
    // Replaces the file atomically: a failure leaves the old file and raises kelm::Exception.
    void save(const kelm::String& path) const;

private:
    TagDefinitionsFile() = default;

    kelm::Dom m_document;
    kelm::DomElement* m_root = nullptr;
};

// A row of the merged definitions: the name and where it is defined.
struct TagDefinition
{
    static constexpr int FromUserFile = 1;
    static constexpr int FromSetup = 2;

    kelm::String name;
    int sources = 0;   // no bit: only the all-users file defines it

    friend bool operator==(const TagDefinition&, const TagDefinition&) = default;
};

// One column "Tag": the name with the icon "label.png".
class TagDefinitionTraits : public kelm::ModelTraits<TagDefinition>
{
public:
    TagDefinitionTraits();
    kelm::String getDisplayText(const TagDefinition& row, int column) const override;
};

// The setup's own definitions: the TID_TAG items below the root, each naming its tag in
// VID_NAME, in the order they were defined.
class SetupTagDefinitionsModel final : public TidModel
{
public:
    explicit SetupTagDefinitionsModel(kelm::RCPtr<SetupGroup> group);

    kelm::String displayText(const kelm::ModelIndex& index, int role) const override;
    kelm::Variant data(const kelm::ModelIndex& index, int role) const override;
    kelm::String columnTitle(int column, const kelm::ModelIndex& parent) const override;

    // The step "Define Tag: %0" for a valid name; an invalid one does nothing. An item of the
    // same name is not looked for.
    void defineTag(const kelm::String& name);
    // The first row naming it exactly; -1 when none.
    int rowOfTag(const kelm::String& name) const;
    kelm::String nameAt(int row) const;
    // The step "Delete tag "%0"": the name leaves every item's tag list, then its row goes.
    void deleteTag(const kelm::String& name);
    // Whether any item's tag list holds the name; users, when given, gets every such item's
    // display name.
    bool isTagUsed(const kelm::String& name, std::vector<kelm::String>* users = nullptr) const;

private:
    Setup& setup() const;
};

// Every defined name of a setup: the all-users file, the per-user file and the setup's own
// definitions, merged into rows ordered by exact comparison of the names.
class TagDefinitionsModel final : public kelm::DequeModel<TagDefinition, TagDefinitionTraits>,
                                  public SetupTagDefinitions
{
public:
    using Sources = std::map<kelm::String, int>;

    // Reads both files (their load errors pass) and follows the setup's definitions. The
    // files are at the two paths given; by default userTagsFilePath and commonTagsFilePath.
    explicit TagDefinitionsModel(Setup& setup);
    TagDefinitionsModel(Setup& setup, kelm::String commonPath, kelm::String userPath);
    ~TagDefinitionsModel() override;
    TagDefinitionsModel(const TagDefinitionsModel&) = delete;
    TagDefinitionsModel& operator=(const TagDefinitionsModel&) = delete;

    SetupTagDefinitionsModel& setupDefinitions() { return *m_setupDefinitions; }
    const TagDefinitionsFile& userFile() const { return *m_userFile; }
    const TagDefinitionsFile& commonFile() const { return *m_commonFile; }

    bool isDefined(const kelm::String& name) const { return m_sources.contains(name); }
    std::optional<std::pair<kelm::String, int>> find(const kelm::String& name) const;
    // Empty outside the rows.
    kelm::String nameAt(int row) const;

    // kelm::Exception "Invalid tag name "%0"" before anything changes; then the setup's step
    // "Define Tag: %0", the per-user file (saved; its error passes after the setup's part)
    // and the rows.
    void defineTag(const kelm::String& name);
    // Removes the name from the sources that define it; a name only the all-users file
    // defines stays.
    void deleteTag(const kelm::String& name);
    bool isTagUsed(const kelm::String& name, std::vector<kelm::String>* users = nullptr) const;
    // Rebuilds the rows from the three sources.
    void updateList();
    void saveUserFile();

private:
    kelm::RCPtr<TagDefinitionsFile> m_commonFile;
    kelm::RCPtr<TagDefinitionsFile> m_userFile;
    std::unique_ptr<SetupTagDefinitionsModel> m_setupDefinitions;
    Sources m_sources;
    kelm::String m_userPath;
};

// The setup's merged definitions (Setup::tagDefinitions). kelm::InternalException when the
// setup's companion is of another kind.
TagDefinitionsModel& tagDefinitionsOf(Setup& setup);
