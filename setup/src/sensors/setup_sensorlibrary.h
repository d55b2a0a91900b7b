// The sensor library: a read-only collection of ready-made sensors, grouped by category, read
// from "sensors.library" beside the program and offered on the channel editor's sensor-library
// page. The file is a store written by our engine, or the XML form of a store; its root holds
// one TID_SENSOR_LIBRARY item, each child of which is one sensor (its type id the sensor type,
// VID_NAME its name, VID_CATEGORY its category, an optional first TID_NOTES child its
// description). Files of the Windows program cannot be read.
//
// One library exists per process, created on first use; its models live on the GUI thread.
#pragma once

#include "storage_session.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"

#include <obsidia5/obsidia5.h>

#include <map>
#include <memory>

class SetupItem;

// One sensor of the library file.
struct SensorLibraryItem
{
    OB5_Item item = nullptr;
    // Keeps the item's session alive for whoever holds the sensor.
    Obsidia5::Session session;
    kelm::String name;
    kelm::String category;
    bool inLibrary = true;
};

using SensorLibraryItemPtr = std::shared_ptr<SensorLibraryItem>;

// One column "Sensor": the sensor's name.
class SensorLibraryItemModelTraits : public kelm::ModelTraits<SensorLibraryItemPtr>
{
public:
    SensorLibraryItemModelTraits();
    kelm::String getDisplayText(const SensorLibraryItemPtr& row, int column) const override;
};

// The sensors of one category, in load order.
class SensorCategory : public kelm::DequeModel<SensorLibraryItemPtr, SensorLibraryItemModelTraits>
{
public:
    explicit SensorCategory(const kelm::String& name) : m_name(name) {}

    const kelm::String& name() const { return m_name; }
    // Appends the sensor and announces the new row.
    void append(const SensorLibraryItemPtr& sensor);

private:
    kelm::String m_name;
};

using SensorCategoryPtr = kelm::RCPtr<SensorCategory>;

// One column "Category": the category's name.
class SensorCategoryModelTraits : public kelm::ModelTraits<SensorCategoryPtr>
{
public:
    SensorCategoryModelTraits();
    kelm::String getDisplayText(const SensorCategoryPtr& row, int column) const override;
};

using SensorCategoryModel = kelm::DequeModel<SensorCategoryPtr, SensorCategoryModelTraits>;

// Inserts the category in category order and announces the new row: first before all others,
// the rest by name without regard to case, a new one after every category that does not sort
// after it, so that equal names keep their order of creation.
void insertSensorCategorySorted(SensorCategoryModel& model, const SensorCategoryPtr& category,
                                const SensorCategory& first);

class SensorLibrary
{
public:
    static constexpr const wchar_t* FileName = L"sensors.library";

    SensorLibrary();
    SensorLibrary(const SensorLibrary&) = delete;
    SensorLibrary& operator=(const SensorLibrary&) = delete;

    // Replaces the library's content with the file's. kelm::Exception "Could not load sensor
    // library: %0" with the engine's or the XML reader's text when the file cannot be read,
    // "Invalid sensor library" (the session then closed) when it holds no TID_SENSOR_LIBRARY;
    // after a failure the library is empty and not loaded.
    void load(const kelm::String& path);
    // Loads the library file of the folder unless the library is loaded; a missing file is
    // no error, the library stays empty and the next call looks again.
    void loadFromFolder(const kelm::String& folder);

    bool isLoaded() const { return m_loaded; }
    Obsidia5::Session& session() { return m_session; }
    // Made with the library and never used by it.
    Obsidia5::Session& secondSession() { return m_secondSession; }
    // The category chooser's list: "All" first, then the categories in category order.
    SensorCategoryModel& categoryModel() { return m_categoryModel; }
    // "All" (translated): every sensor, the same object for the library's life.
    const SensorCategoryPtr& allCategory() const { return m_all; }
    // The category of that name; null when there is none.
    SensorCategoryPtr category(const kelm::String& name) const;
    const std::map<kelm::String, SensorCategoryPtr>& categories() const { return m_categories; }
    // The library entry the sensor was copied from: the first, in load order, of the sensor's
    // type and name (VID_NAME) that the sensor still matches (LibrarySensorMatcher); null
    // when none does.
    SensorLibraryItemPtr findEntry(SetupItem& sensor) const;

private:
    void readFile(const kelm::String& path);
    void clearModels();
    void rebuildModels();
    SensorCategory& categoryFor(const kelm::String& name);

    Obsidia5::Session m_session;
    Obsidia5::Session m_secondSession;
    std::map<kelm::String, SensorCategoryPtr> m_categories;
    SensorCategoryModel m_categoryModel;
    SensorCategoryPtr m_all;
    bool m_loaded = false;
};

// The process-wide library, created on the first call (safe against concurrent first calls)
// and loaded from the program folder while it is not loaded.
SensorLibrary& sensorLibrary();
// The process-wide library's SensorLibrary::load.
void loadSensorLibrary(const kelm::String& path);

// VID_LONG_VARSTR of the item's first TID_NOTES child when it is attached; else empty.
kelm::String sensorNotes(OB5_Item item);
