/*
 * Merges the tag names defined in two XML files and in the setup itself into one sorted list, and
 * edits the sources that may be written. A definition or deletion goes first to the setup's items,
 * inside an undo step, then to the per-user file, which is saved at once; after that updateList
 * rebuilds the rows. A change of the setup's definitions triggers the same rebuild through a
 * signal, so undo reaches the list but does not touch the file. Items hold their tags as one
 * joined string, and the list functions here match whole elements of it.
 */
#include "screens/setup_tagdefinitions.h"

#include "document/setup_itemwalk.h"
#include "document/setup_modelicons.h"
#include "document/setup_setup.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_path.h"
#include "xml/kelm_xmlcodec.h"

#include <cwctype>
#include <string_view>

namespace {

// The view borrows the string's buffer, so the string must outlive it and stay unchanged while the
// view is in use.
std::wstring_view unitsOf(const kelm::String& text)
{
    return {text.wc_str(), text.length()};
}

// A character outside the Basic Multilingual Plane takes two UTF-16 units.
std::size_t utf16Length(std::wstring_view text)
{
    // Where wchar_t has 32 bits, a character above 0xFFFF is one element but counts 2. Where it
    // has 16 bits, the pair is already two elements of 1 each, so the length limit means the same
    // on both.
    std::size_t units = 0;
    for (const wchar_t c : text)
        units += static_cast<std::uint32_t>(c) > 0xFFFF ? 2 : 1;
    return units;
}

// The ";" is not accepted, which matters beyond looks: a name containing it would fall apart into
// two elements in an item's tag list. Letters are judged by iswalpha, which depends on the C
// locale.
bool isTagCharacter(wchar_t c)
{
    const auto w = static_cast<std::wint_t>(c);
    return std::iswalpha(w) || std::iswdigit(w) || c == L' ' || c == L'+' || c == L'-' || c == L'.' || c == L'_';
}

// An item of another class, or a null one, gives an empty name.
kelm::String itemDisplayName(const kelm::RCPtr<SetupItem>& item)
{
    const auto* impl = dynamic_cast<const SetupItemImpl*>(item.get());
    return impl ? impl->displayName() : kelm::String();
}

} // namespace

bool isValidTagName(const kelm::String& name)
{
    const std::wstring_view units = unitsOf(name);
    if (utf16Length(units) > 32)
        return false;
    for (const wchar_t c : units) {
        if (!isTagCharacter(c))
            return false;
    }
    // Trimming works on a copy and only decides whether the name is blank; surrounding spaces
    // still count towards the length and stay in the name. An empty name passes the loop and is
    // refused here.
    kelm::String trimmed = name;
    return !trimmed.trimBoth().empty();
}

std::optional<TagListSpan> findTagInList(const kelm::String& list, const kelm::String& name)
{
    const std::wstring_view text = unitsOf(list);
    const std::wstring_view probe = unitsOf(name);
    // An empty probe would match at every position, so it is turned away before the search.
    if (probe.empty())
        return std::nullopt;
    // In "ab;b" the name "b" is first met at 1, where "a" stands before it, so the search resumes
    // at 2. The hit at 3 follows a ";" and ends at the end of the text, which gives the span 3 to
    // 4.
    for (std::size_t at = text.find(probe); at != std::wstring_view::npos; at = text.find(probe, at + 1)) {
        const std::size_t end = at + probe.size();
        const bool startsElement = at == 0 || text[at - 1] == L';';
        const bool endsElement = end == text.size() || text[end] == L';';
        if (startsElement && endsElement)
            return TagListSpan{at, end};
    }
    return std::nullopt;
}

bool listHasTag(const kelm::String& list, const kelm::String& name)
{
    return findTagInList(list, name).has_value();
}

bool removeTagFromList(kelm::String& list, const kelm::String& name)
{
    const std::optional<TagListSpan> found = findTagInList(list, name);
    if (!found)
        return false;
    // Removing "b" from "a;b;c" starts with the span 2 to 3; taking the ";" along moves the end to
    // 4, and erasing two units at 2 leaves "a;c".
    std::size_t last = found->last;
    if (last < list.length())
        ++last;   // the ";" after it
    list.erase(found->first, last - found->first);
    return true;
}

kelm::String userTagsFilePath()
{
    return kelm::JoinPath(kelm::StandardFolder(1, true), kelm::String(L"tags.xml"));
}

kelm::String commonTagsFilePath()
{
    return kelm::JoinPath(kelm::StandardFolder(3, true), kelm::String(L"tags.xml"));
}

// ---- TagDefinitionsFile

kelm::RCPtr<TagDefinitionsFile> TagDefinitionsFile::load(const kelm::String& path)
{
    if (!kelm::PathExists(path))
        return createEmpty();
    kelm::RCPtr<TagDefinitionsFile> file(new TagDefinitionsFile());
    if (!file->read(path))
        throw kelm::Exception(kelm::translate(L"Failed to load tag definitions file: %0").arg(path));
    // read also succeeds for a well-formed document without the expected root, so that case is
    // told apart here and gets its own message.
    if (!file->hasRoot())
        throw kelm::Exception(
            kelm::translate(L"Tag definitions file does not contain a root <tags> element: %0").arg(path));
    return file;
}

kelm::RCPtr<TagDefinitionsFile> TagDefinitionsFile::createEmpty()
{
    kelm::RCPtr<TagDefinitionsFile> file(new TagDefinitionsFile());
    // m_root points into the tree that m_document owns and is valid only as long as that tree is.
    file->m_root = file->m_document.document().addChildElement(kelm::String(L"tags"));
    return file;
}

bool TagDefinitionsFile::read(const kelm::String& path)
{
    // The root is reset before the document is cleared, so that no early return leaves it pointing
    // at a destroyed element.
    m_root = nullptr;
    m_document.clear();
    try {
        if (!kelm::loadDomFile(m_document, path).ok)
            return false;
    } catch (const kelm::Exception&) {
        // A file that cannot be opened, decoded or parsed.
        m_document.clear();
        return false;
    }
    m_root = m_document.document().findChildElement(kelm::String(L"tags"));
    return true;
}

void TagDefinitionsFile::forEachTag(const std::function<void(const TagDefinitionData&)>& visit) const
{
    if (!m_root)
        return;
    for (const auto& child : m_root->children()) {
        const kelm::DomElement* element = child->asElement();
        if (element && element->name() == L"tag")
            visit(TagDefinitionData{element->attribute(kelm::String(L"name"))});
    }
}

// The element belongs to the document. The comparison is exact, so names that differ in case or in
// surrounding spaces are different tags.
kelm::DomElement* TagDefinitionsFile::findTag(const kelm::String& name) const
{
    if (!m_root)
        return nullptr;
    for (const auto& child : m_root->children()) {
        kelm::DomElement* element = child->asElement();
        if (element && element->name() == L"tag" && element->attribute(kelm::String(L"name")) == name)
            return element;
    }
    return nullptr;
}

void TagDefinitionsFile::addTag(const kelm::String& name)
{
    // Adding a name twice changes nothing, so defining a tag that the user's file already has
    // leaves one element.
    if (!m_root || findTag(name))
        return;
    m_root->addChildElement(kelm::String(L"tag"))->setAttribute(kelm::String(L"name"), name);
}

void TagDefinitionsFile::removeTag(const kelm::String& name)
{
    if (kelm::DomElement* element = findTag(name))
        element->remove();
}

void TagDefinitionsFile::save(const kelm::String& path) const
{
    kelm::saveDomFile(m_document, path);
}

// ---- TagDefinitionTraits

TagDefinitionTraits::TagDefinitionTraits()
{
    auto& column = addColumn(kelm::translate(L"Tag"));
    column.displayText = [](const TagDefinition& row) { return row.name; };
    column.editText = column.displayText;
    column.icon = true;
    column.values[kelm::ValueRole::Image] = [](const TagDefinition&) { return namedIcon("label.png"); };
}

kelm::String TagDefinitionTraits::getDisplayText(const TagDefinition& row, int /*column*/) const
{
    return row.name;
}

// ---- SetupTagDefinitionsModel

SetupTagDefinitionsModel::SetupTagDefinitionsModel(kelm::RCPtr<SetupGroup> group) : TidModel(std::move(group)) {}

// Needs a group that belongs to a setup; neither pointer is tested. rowOfTag, by contrast, treats
// a missing group as no rows.
Setup& SetupTagDefinitionsModel::setup() const
{
    return *group()->setup();
}

kelm::String SetupTagDefinitionsModel::displayText(const kelm::ModelIndex& index, int role) const
{
    if (role != kelm::ValueRole::DisplayText)
        return {};
    return nameAt(index.row());
}

kelm::Variant SetupTagDefinitionsModel::data(const kelm::ModelIndex& /*index*/, int role) const
{
    if (role == kelm::ValueRole::Image)
        return namedIcon("label.png");
    return {};
}

kelm::String SetupTagDefinitionsModel::columnTitle(int /*column*/, const kelm::ModelIndex& /*parent*/) const
{
    return kelm::translate(L"Tag");
}

void SetupTagDefinitionsModel::defineTag(const kelm::String& name)
{
    if (!isValidTagName(name))
        return;
    // The scope is opened before the item is appended, so that creating the item and naming it are
    // undone together.
    const kelm::SetupUndoScope scope(setup(), kelm::String(kelm::translate(L"Define Tag: %0").arg(name)));
    const kelm::RCPtr<SetupItem> item = appendItem();
    item->setUtf16(VID_NAME, name.wc_str());
}

int SetupTagDefinitionsModel::rowOfTag(const kelm::String& name) const
{
    const int rows = group() ? group()->size() : 0;
    for (int row = 0; row < rows; ++row) {
        if (nameAt(row) == name)
            return row;
    }
    return -1;
}

kelm::String SetupTagDefinitionsModel::nameAt(int row) const
{
    const kelm::RCPtr<SetupItem> item = itemAtRow(row);
    return item ? item->getString(VID_NAME) : kelm::String();
}

void SetupTagDefinitionsModel::deleteTag(const kelm::String& name)
{
    const kelm::SetupUndoScope scope(setup(), kelm::String(kelm::translate(L"Delete tag \"%0\"").arg(name)));
    // The row is looked up before the items are touched: a name the setup does not define leaves
    // every tag list as it is, even where an item carries that name.
    const int row = rowOfTag(name);
    if (row < 0)
        return;
    SetupItemWalk(setup().rootItem(), 0, VID_TAGS).run([&name](const kelm::RCPtr<SetupItem>& item) {
        kelm::String tags = item->getString(VID_TAGS);
        // The list is written back only when an element was removed, so items without the tag are
        // not modified.
        if (removeTagFromList(tags, name))
            item->setUtf16(VID_TAGS, tags.wc_str());
    });
    // The walk changes only VID_TAGS values and no definition items, so the row found before it
    // still names the same tag.
    eraseRow(row);
}

bool SetupTagDefinitionsModel::isTagUsed(const kelm::String& name, std::vector<kelm::String>* users) const
{
    if (name.empty())
        return false;
    bool used = false;
    // The walk goes on after the first hit because users is to receive every item; each item adds
    // one entry, so equal display names can repeat.
    SetupItemWalk(setup().rootItem(), 0, VID_TAGS).run([&](const kelm::RCPtr<SetupItem>& item) {
        if (!listHasTag(item->getString(VID_TAGS), name))
            return;
        used = true;
        if (users)
            users->push_back(itemDisplayName(item));
    });
    return used;
}

// ---- TagDefinitionsModel

TagDefinitionsModel::TagDefinitionsModel(Setup& setup) : TagDefinitionsModel(setup, commonTagsFilePath(), userTagsFilePath())
{
}

TagDefinitionsModel::TagDefinitionsModel(Setup& setup, kelm::String commonPath, kelm::String userPath)
    : m_userPath(std::move(userPath))
{
    // updateList reads the setup's model and both files, so all three must exist before it runs.
    // The signal is connected last, which keeps it from calling updateList while a source is still
    // missing.
    m_setupDefinitions = std::make_unique<SetupTagDefinitionsModel>(setup.rootItem()->childGroup(TID_TAG, true));
    m_commonFile = TagDefinitionsFile::load(commonPath);
    m_userFile = TagDefinitionsFile::load(m_userPath);
    updateList();
    // Edits, undo and redo of the setup's definitions all reset that model.
    m_setupDefinitions->changed.connect(this, [this](const kelm::ModelSelection&, const kelm::Model*) { updateList(); });
}

TagDefinitionsModel::~TagDefinitionsModel() = default;

std::optional<std::pair<kelm::String, int>> TagDefinitionsModel::find(const kelm::String& name) const
{
    const auto found = m_sources.find(name);
    if (found == m_sources.end())
        return std::nullopt;
    // Returns a copy of the map entry, so the result outlives a rebuild of m_sources. deleteTag
    // depends on this.
    return *found;
}

kelm::String TagDefinitionsModel::nameAt(int row) const
{
    return isValidRow(row) ? rowAt(row).name : kelm::String();
}

void TagDefinitionsModel::defineTag(const kelm::String& name)
{
    // The check comes first because the setup's own defineTag ignores an invalid name silently;
    // the name would otherwise still be written to the user's file.
    if (!isValidTagName(name))
        throw kelm::Exception(kelm::translate(L"Invalid tag name \"%0\"").arg(name));
    m_setupDefinitions->defineTag(name);
    m_userFile->addTag(name);
    saveUserFile();
    updateList();
}

void TagDefinitionsModel::deleteTag(const kelm::String& name)
{
    const auto found = find(name);
    if (!found)
        return;
    // The two bits are tested separately: 3 deletes from both places, 1 only from the file, and 0
    // from neither. Deleting from the setup runs updateList through the signal and clears
    // m_sources, yet the bits in found stay readable because they are a copy.
    if ((found->second & TagDefinition::FromSetup) != 0)
        m_setupDefinitions->deleteTag(name);
    if ((found->second & TagDefinition::FromUserFile) != 0) {
        m_userFile->removeTag(name);
        saveUserFile();
    }
    updateList();
}

bool TagDefinitionsModel::isTagUsed(const kelm::String& name, std::vector<kelm::String>* users) const
{
    return m_setupDefinitions->isTagUsed(name, users);
}

void TagDefinitionsModel::updateList()
{
    // The map removes duplicates and sorts the names. A name in the common file and the setup
    // starts at 0 and becomes 2; one in the user's file and the setup becomes 1 | 2 = 3. The
    // common file only makes sure that an entry exists.
    m_sources.clear();
    m_commonFile->forEachTag([this](const TagDefinitionData& tag) { m_sources.try_emplace(tag.name, 0); });
    m_userFile->forEachTag([this](const TagDefinitionData& tag) { m_sources[tag.name] |= TagDefinition::FromUserFile; });
    const int rows = m_setupDefinitions->rowCount(kelm::ModelIndex::invalid());
    for (int row = 0; row < rows; ++row)
        m_sources[m_setupDefinitions->nameAt(row)] |= TagDefinition::FromSetup;

    // The old count is kept for the signal, which is sent once the rows are gone. With no rows
    // before there is no last index to report, and 0 - 1 would wrap in an unsigned count, so the
    // signal is skipped.
    const std::size_t before = this->rows().size();
    this->rows().clear();
    if (before > 0)
        rowsRemoved.emit(kelm::ModelIndex::invalid(), 0, static_cast<int>(before - 1));
    for (const auto& [name, sources] : m_sources)
        this->rows().push_back(TagDefinition{name, sources});
    if (!this->rows().empty())
        rowsInserted.emit(kelm::ModelIndex::invalid(), 0, static_cast<int>(this->rows().size() - 1));
    emitReset();
}

void TagDefinitionsModel::saveUserFile()
{
    // Writes to the path given at construction, the same one the file was loaded from. When no
    // file was there, this save creates it.
    m_userFile->save(m_userPath);
}

TagDefinitionsModel& tagDefinitionsOf(Setup& setup)
{
    // Casting the pointer gives null for another class, where casting a reference would throw
    // std::bad_cast; the mismatch can so be reported as an InternalException.
    auto* model = dynamic_cast<TagDefinitionsModel*>(&setup.tagDefinitions());
    if (!model)
        throw kelm::InternalException(kelm::String(L"The setup's tag definitions are of another kind"));
    return *model;
}
