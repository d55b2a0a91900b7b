/*
 * Loads the sensor library from a file into a storage session and presents its sensors as a model
 * of categories, with the category "All" first and holding every sensor. A file is read either as
 * a binary store or as XML, and the models are then rebuilt from the session's items. One shared
 * library object serves the program: sensorLibrary fills it from the default folder when nothing
 * is loaded yet, while loadSensorLibrary replaces its content with a given file. A failed load
 * leaves just the empty "All" category and throws.
 */
#include "sensors/setup_sensorlibrary.h"

#include "document/setup_node.h"
#include "sensors/setup_librarysensormatch.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_xml.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_model.h"
#include "system/kelm_path.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace {

// The first bytes of every store file.
constexpr std::string_view StoreSignature = "OBSIDIA";
// One byte more than the signature is read, but only the signature's seven are compared, so a file
// of exactly seven bytes can still match.
constexpr std::size_t SignatureBytesRead = 8;

[[noreturn]] void throwLoadError(const kelm::String& reason)
{
    throw kelm::Exception(kelm::translate(L"Could not load sensor library: %0").arg(reason));
}

bool isStoreFile(std::ifstream& file)
{
    std::array<char, SignatureBytesRead> head{};
    file.read(head.data(), head.size());
    const auto count = static_cast<std::size_t>(file.gcount());
    return count >= StoreSignature.size() && std::string_view(head.data(), StoreSignature.size()) == StoreSignature;
}

// The category order: first before all others, the rest by name without regard to case.
bool sortsBefore(const SensorCategory& a, const SensorCategory& b, const SensorCategory& first)
{
    // The test of b has to come first: comparing the first category with itself must give false,
    // as the ordering behind std::upper_bound requires.
    if (&b == &first)
        return false;
    if (&a == &first)
        return true;
    return kelm::compareTextNoCase(a.name(), b.name()) < 0;
}

} // namespace

// ---- models ----

SensorLibraryItemModelTraits::SensorLibraryItemModelTraits()
{
    auto& column = addColumn(kelm::String());
    column.titleFunction = [] { return kelm::translate(L"Sensor"); };
    column.displayText = [](const SensorLibraryItemPtr& sensor) { return sensor->name; };
}

kelm::String SensorLibraryItemModelTraits::getDisplayText(const SensorLibraryItemPtr& row, int /*column*/) const
{
    return row->name;
}

void SensorCategory::append(const SensorLibraryItemPtr& sensor)
{
    rows().push_back(sensor);
    // The row is already in place when the signal goes out, so a listener can read it under the
    // index it is given.
    const int row = rowCount() - 1;
    rowsInserted.emit(kelm::ModelIndex::invalid(), row, row);
}

SensorCategoryModelTraits::SensorCategoryModelTraits()
{
    auto& column = addColumn(kelm::String());
    column.titleFunction = [] { return kelm::translate(L"Category"); };
    column.displayText = [](const SensorCategoryPtr& category) { return category->name(); };
}

kelm::String SensorCategoryModelTraits::getDisplayText(const SensorCategoryPtr& row, int /*column*/) const
{
    return row->name();
}

// Expects the rows to be in this order already, since the search is binary. With "All", "Engine"
// and "Temperature" present, "Oil" goes in at row 2. Names that compare equal without regard to
// case keep their order of arrival.
void insertSensorCategorySorted(SensorCategoryModel& model, const SensorCategoryPtr& category,
                                const SensorCategory& first)
{
    auto& rows = model.rows();
    const auto at = std::upper_bound(rows.begin(), rows.end(), category,
                                     [&first](const SensorCategoryPtr& a, const SensorCategoryPtr& b) {
                                         return sortsBefore(*a, *b, first);
                                     });
    const auto row = static_cast<int>(at - rows.begin());
    rows.insert(at, category);
    model.rowsInserted.emit(kelm::ModelIndex::invalid(), row, row);
}

// ---- the library ----

SensorLibrary::SensorLibrary() : m_all(kelm::makeRC<SensorCategory>(kelm::translate(L"All")))
{
    m_categories.emplace(m_all->name(), m_all);
    m_categoryModel.rows().push_back(m_all);
}

SensorCategoryPtr SensorLibrary::category(const kelm::String& name) const
{
    const auto found = m_categories.find(name);
    return found == m_categories.end() ? nullptr : found->second;
}

SensorLibraryItemPtr SensorLibrary::findEntry(SetupItem& sensor) const
{
    const kelm::String name = sensor.getString(VID_NAME);
    // "All" lists every sensor, so one pass covers each category. Several entries may share a
    // name; the search goes on until the values match too, and the first such entry is returned.
    for (const SensorLibraryItemPtr& entry : m_all->rows()) {
        // Equal values under another type id would make a different sensor.
        if (entry->name != name || OB5_getTid(entry->item, nullptr) != sensor.typeId())
            continue;
        if (LibrarySensorMatcher(entry->item).matches(sensor))
            return entry;
    }
    return nullptr;
}

void SensorLibrary::load(const kelm::String& path)
{
    // The flag is cleared first and set only after both steps succeed, so a load that throws
    // leaves the library unloaded and loadFromFolder will try again. The models are emptied on
    // failure so that no entries of the previous content remain beside a session that may have
    // been replaced.
    m_loaded = false;
    try {
        readFile(path);
        rebuildModels();
    } catch (...) {
        clearModels();
        throw;
    }
    m_loaded = true;
}

void SensorLibrary::loadFromFolder(const kelm::String& folder)
{
    if (m_loaded)
        return;
    const kelm::String path = kelm::JoinPath(folder, FileName);
    std::error_code error;
    // The error_code form answers false for a missing or inaccessible file instead of throwing. A
    // folder without a library is thus no error, and the library just stays unloaded.
    if (std::filesystem::is_regular_file(kelm::fsPath(path), error))
        load(path);
}

void SensorLibrary::readFile(const kelm::String& path)
{
    std::ifstream file(kelm::fsPath(path), std::ios::binary);
    if (!file)
        throwLoadError(kelm::translate(L"Could not open file for reading: %0").arg(path));
    if (!isStoreFile(file)) {
        m_session.reset();
        // A file shorter than the eight bytes asked for leaves the stream in a failed state, in
        // which seekg does nothing. The state is therefore cleared before going back to the start
        // for the XML parser.
        file.clear();
        file.seekg(0);
        try {
            ObsidiaXmlImport::parse(OB5_getRoot(m_session.handle()), file);
        } catch (const kelm::Exception& error) {
            throwLoadError(error.message());
        }
        return;
    }
    file.close();
    Obsidia5::StorageLocation location{};
    // The location keeps only a pointer into this string, so the string has to live until open has
    // returned.
    const std::wstring widePath = path.ToStdWstring();
    location.kind = OB5_LOCATION_FILE;
    location.pointer = widePath.c_str();
    if (m_session.open(location) != OB5_OK)
        throwLoadError(kelm::String::fromUtf8(m_session.lastErrorString()));
}

void SensorLibrary::clearModels()
{
    m_categories.clear();
    m_categoryModel.rows().clear();
    // The "All" object is emptied and reused, not replaced, so pointers to it stay valid across
    // loads. The reset signal comes last, when the model holds "All" again.
    m_all->clear();
    m_categories.emplace(m_all->name(), m_all);
    m_categoryModel.rows().push_back(m_all);
    m_categoryModel.emitReset();
}

void SensorLibrary::rebuildModels()
{
    clearModels();
    const OB5_Item library = Obsidia5::firstChild(OB5_getRoot(m_session.handle()), TID_SENSOR_LIBRARY);
    // A detached library item is treated like a missing one. The session is closed before
    // throwing, and load then clears the models and passes the exception on.
    if (library == nullptr || OB5_isItemDetached(library)) {
        m_session.close();
        throw kelm::Exception(kelm::translate(L"Invalid sensor library"));
    }
    for (const std::uint16_t typeId : Obsidia5::getTypeList(library)) {
        Obsidia5::ItemIterator sensors(library, typeId);
        while (const OB5_Item item = sensors.next()) {
            auto sensor = std::make_shared<SensorLibraryItem>(SensorLibraryItem{
                item, m_session, Obsidia5::getUtf8String(item, VID_NAME), Obsidia5::getUtf8String(item, VID_CATEGORY)});
            SensorCategory& category = categoryFor(sensor->category);
            category.append(sensor);
            // A sensor whose category is named like "All" is listed there once.
            if (&category != m_all.get())
                m_all->append(sensor);
        }
    }
}

SensorCategory& SensorLibrary::categoryFor(const kelm::String& name)
{
    // An existing category is reused; a new one enters both the map and the sorted model. "All" is
    // in the map from the start, so a sensor whose category has that name is given m_all itself.
    if (const auto found = m_categories.find(name); found != m_categories.end())
        return *found->second;
    const SensorCategoryPtr category = kelm::makeRC<SensorCategory>(name);
    m_categories.emplace(name, category);
    insertSensorCategorySorted(m_categoryModel, category, *m_all);
    return *category;
}

namespace {

SensorLibrary& libraryObject()
{
    static SensorLibrary library;
    return library;
}

} // namespace

SensorLibrary& sensorLibrary()
{
    SensorLibrary& library = libraryObject();
    // Tried on each call, but it returns at once when a library is loaded. While the default file
    // is absent each call looks for it again, and a file that cannot be read makes this throw.
    library.loadFromFolder(kelm::DefaultFolder());
    return library;
}

void loadSensorLibrary(const kelm::String& path)
{
    // Goes to the object directly, as sensorLibrary() would first load the default file. Once this
    // succeeds, later calls of sensorLibrary() keep the file loaded here.
    libraryObject().load(path);
}

kelm::String sensorNotes(OB5_Item item)
{
    const OB5_Item notes = Obsidia5::firstChild(item, TID_NOTES);
    // Without notes, or with a detached notes item, the result is an empty string, so callers
    // cannot tell missing notes from empty ones.
    if (notes == nullptr || OB5_isItemDetached(notes))
        return kelm::String();
    return Obsidia5::getUtf8String(notes, VID_LONG_VARSTR);
}
