/*
 * Tests the sensor library: loading it from a store file or its XML form, sorting its sensors into
 * categories, and falling back to an empty library when a load fails. Small libraries are built in
 * an engine session, saved in both forms to a temporary folder and loaded back, so both readers
 * must give the same result. The "All" category is one lasting object that lists each loaded
 * sensor, while the other categories are rebuilt by each load. Failures are checked by their exact
 * message and by the state they leave behind. Two tests without the fixture cover the category
 * order and the notes text directly.
 */
#include "sensors/setup_sensorlibrary.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_session.h"
#include "storage_xml.h"
#include "testsupport.h"
#include "testsupport_kelm.h"

#include "model/kelm_modelindex.h"
#include "system/kelm_path.h"

#include <obsidia5/obsidia5.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using testsupport::thrownMessage;

namespace {

// What a test library entry is made of. Both strings are UTF-8, as OB5_setUtf8 takes them.
struct Sensor
{
    std::uint16_t typeId;
    const char* name;
    const char* category;
};

// Returns the item just added, which is the last one of its type: after the third append of a
// type, that is index 2.
OB5_Item append(OB5_Item parent, std::uint16_t typeId)
{
    EXPECT_EQ(OB5_appendItems(parent, typeId, 1), OB5_OK);
    return OB5_getItem(parent, typeId, OB5_getItemCount(parent, typeId) - 1);
}

// A store whose root holds one library item with the sensors, in order.
void fillLibrary(OB5_Item root, const std::vector<Sensor>& sensors)
{
    const OB5_Item library = append(root, TID_SENSOR_LIBRARY);
    for (const Sensor& sensor : sensors) {
        const OB5_Item item = append(library, sensor.typeId);
        OB5_setUtf8(item, VID_NAME, sensor.name);
        OB5_setUtf8(item, VID_CATEGORY, sensor.category);
    }
}

// Category names in row order, with "All" included. Tests compare the whole list and so check the
// order as well as the content.
std::vector<std::wstring> names(const SensorCategoryModel& model)
{
    std::vector<std::wstring> out;
    for (const SensorCategoryPtr& category : model.rows())
        out.push_back(category->name().ToStdWstring());
    return out;
}

std::vector<std::wstring> names(const SensorCategory& category)
{
    std::vector<std::wstring> out;
    for (const SensorLibraryItemPtr& sensor : category.rows())
        out.push_back(sensor->name.ToStdWstring());
    return out;
}

// Empty does not mean without rows: the "All" category stays as the single row, must be the same
// object that allCategory() answers, and lists no sensors.
bool isEmpty(SensorLibrary& library)
{
    return !library.isLoaded() && library.categoryModel().rowCount() == 1 &&
           library.categoryModel().rows().front() == library.allCategory() && library.allCategory()->rowCount() == 0 &&
           library.categories().size() == 1;
}

} // namespace

class SensorLibraryTest : public ::testing::Test
{
protected:
    // The store written as an engine file and as its XML form.
    std::pair<kelm::String, kelm::String> writeBoth(const std::vector<Sensor>& sensors, const std::string& stem)
    {
        // One session feeds both files, so a difference after loading can only come from the way
        // they were written or read.
        Obsidia5::Session session;
        fillLibrary(OB5_getRoot(session.handle()), sensors);
        const std::filesystem::path store = m_folder / (stem + ".store");
        const std::filesystem::path xml = m_folder / (stem + ".xml");
        EXPECT_EQ(session.saveToFile(store.wstring()), OB5_OK);
        std::ofstream out(xml, std::ios::binary);
        ObsidiaXmlExport::write(OB5_getRoot(session.handle()), out);
        // The XML stream is flushed and closed when the function returns, so the paths are meant
        // to be read after that and not before.
        return {kelm::pathFromFs(store), kelm::pathFromFs(xml)};
    }

    kelm::String writeFile(const std::string& name, const std::string& bytes)
    {
        testsupport::writeFile(m_folder / name, bytes);
        return kelm::pathFromFs(m_folder / name);
    }

    testsupport::TempDir m_folder;
    // Declared after the folder and therefore destroyed before it, so the library lets go of its
    // session while the files are still there.
    SensorLibrary m_library;
};

TEST_F(SensorLibraryTest, CategoriesFollowFileOrderAndCategoryOrder)
{
    // "D" comes after the function "F" here but is listed before it once loaded, because sensors
    // are read type by type.
    const std::vector<Sensor> sensors = {
        {TID_SCALAR, "A", "Pressure"}, {TID_SCALAR, "B", ""}, {TID_SCALAR, "C", "pressure"},
        {TID_FUNCTION, "F", "Ambient"}, {TID_SCALAR, "D", "Pressure"},
    };
    const auto [store, xml] = writeBoth(sensors, "library");
    for (const kelm::String& path : {store, xml}) {
        SCOPED_TRACE(path.toUtf8());
        SensorLibrary library;
        int categoriesAnnounced = 0;
        int sensorsAnnounced = 0;
        // Connected before the load, so that the announcements made while it runs are counted.
        library.categoryModel().rowsInserted.connect([&](const kelm::ModelIndex&, int, int) { ++categoriesAnnounced; });
        library.allCategory()->rowsInserted.connect([&](const kelm::ModelIndex&, int, int) { ++sensorsAnnounced; });

        library.load(path);
        EXPECT_TRUE(library.isLoaded());
        // The order ignores case, and names equal without case keep the order they were created
        // in: "Pressure" came with sensor A, "pressure" with C.
        EXPECT_EQ(names(library.categoryModel()),
                  (std::vector<std::wstring>{L"All", L"", L"Ambient", L"Pressure", L"pressure"}));
        // Type by type in the library item's type order, then in item order.
        EXPECT_EQ(names(*library.allCategory()), (std::vector<std::wstring>{L"A", L"B", L"C", L"D", L"F"}));
        EXPECT_EQ(names(*library.category(L"Pressure")), (std::vector<std::wstring>{L"A", L"D"}));
        EXPECT_EQ(names(*library.category(L"pressure")), (std::vector<std::wstring>{L"C"}));
        EXPECT_EQ(names(*library.category(L"")), (std::vector<std::wstring>{L"B"}));
        // Finding a category is case-sensitive even though sorting is not, so "PRESSURE" matches
        // neither spelling.
        EXPECT_EQ(library.category(L"PRESSURE"), nullptr);
        EXPECT_EQ(library.categories().size(), 5u);
        // Four and not five, because "All" was there before the load. The sensors are announced
        // one at a time, five in total.
        EXPECT_EQ(categoriesAnnounced, 4);
        EXPECT_EQ(sensorsAnnounced, 5);

        const SensorLibraryItem& first = *library.allCategory()->rows().front();
        EXPECT_EQ(first.category, L"Pressure");
        EXPECT_TRUE(first.inLibrary);
        EXPECT_EQ(OB5_getTid(first.item, nullptr), TID_SCALAR);
        // An entry holds the session its item belongs to, which for a fresh load is the library's
        // own.
        EXPECT_EQ(first.session.handle(), library.session().handle());
        EXPECT_EQ(library.categoryModel().columnTitle(0, kelm::ModelIndex::invalid()), L"Category");
        EXPECT_EQ(library.allCategory()->columnTitle(0, kelm::ModelIndex::invalid()), L"Sensor");
        EXPECT_EQ(library.allCategory()->displayText(library.allCategory()->index(2, 0, kelm::ModelIndex::invalid()),
                                                     kelm::ValueRole::DisplayText),
                  L"C");
    }
}

TEST_F(SensorLibraryTest, LoadingReplacesTheContentAndKeepsTheAllCategory)
{
    const auto [first, firstXml] = writeBoth({{TID_SCALAR, "A", "One"}, {TID_SCALAR, "B", "All"}}, "first");
    const auto [second, secondXml] = writeBoth({{TID_MATHS, "M", "Two"}}, "second");
    const SensorCategoryPtr all = m_library.allCategory();

    m_library.load(first);
    // A sensor of a category named like "All" is listed there once.
    EXPECT_EQ(names(*all), (std::vector<std::wstring>{L"A", L"B"}));
    EXPECT_EQ(names(m_library.categoryModel()), (std::vector<std::wstring>{L"All", L"One"}));
    // Keeps an entry of the first file across the next load, to show below that its item stays
    // readable.
    const SensorLibraryItemPtr kept = all->rows().front();

    m_library.load(secondXml);
    // The same object as before the loads, so whoever holds the "All" category sees the new
    // content without fetching it again.
    EXPECT_EQ(m_library.allCategory(), all);
    EXPECT_EQ(names(*all), (std::vector<std::wstring>{L"M"}));
    EXPECT_EQ(names(m_library.categoryModel()), (std::vector<std::wstring>{L"All", L"Two"}));
    EXPECT_EQ(m_library.category(L"One"), nullptr);
    // A sensor held from before still reads from its own session.
    EXPECT_EQ(Obsidia5::getUtf8String(kept->item, VID_NAME), L"A");
}

TEST_F(SensorLibraryTest, UnreadableFilesLeaveTheLibraryEmpty)
{
    const auto [good, goodXml] = writeBoth({{TID_SCALAR, "A", "One"}}, "good");
    std::string damaged = testsupport::readFile(kelm::fsPath(good));
    ASSERT_GT(damaged.size(), 64u);
    // XOR with a value other than zero is certain to change the byte. The size check above keeps
    // this position well away from the start of the file.
    damaged[damaged.size() / 2] ^= 0x55;
    const kelm::String damagedPath = writeFile("damaged", damaged);
    // The explicit length 9 covers the seven letters and the two bytes after them.
    const kelm::String windowsPath = writeFile("windows", std::string("OBSIDIA\x1a\x02", 9) + std::string(200, '\x7f'));
    // What the engine itself says of a file it refuses.
    const auto engineText = [](const kelm::String& path) {
        Obsidia5::Session probe;
        Obsidia5::StorageLocation location{};
        const std::wstring wide = path.ToStdWstring();
        location.kind = OB5_LOCATION_FILE;
        // The location only points at the characters, so the wide string must live until open()
        // has returned.
        location.pointer = wide.c_str();
        EXPECT_NE(probe.open(location), OB5_OK);
        return kelm::String::fromUtf8(probe.lastErrorString()).ToStdWstring();
    };
    ASSERT_NE(engineText(windowsPath).find(L": not a file of this program: files of the Windows version cannot be "
                                           L"read; setups come over through the XML setup file"),
              std::wstring::npos);

    struct Case
    {
        kelm::String path;
        std::wstring message;
    };
    // Files that start with "OBSIDIA", even with nothing after it, fail with the engine's text;
    // the others fail in the XML reader. The cut file breaks off after 31 characters, hence column
    // 31. Well-formed XML with a different root gives the plain message without a prefix. Within a
    // row the braces are evaluated left to right, so the "signature" file exists before
    // engineText() opens it.
    const Case cases[] = {
        {damagedPath, L"Could not load sensor library: " + engineText(damagedPath)},
        {windowsPath, L"Could not load sensor library: " + engineText(windowsPath)},
        {writeFile("signature", "OBSIDIA"), L"Could not load sensor library: " + engineText(kelm::pathFromFs(m_folder / "signature"))},
        {writeFile("garbage", "\x89PNG garbage"), L"Could not load sensor library: Parse failed at line: 1, column: 0"},
        {writeFile("unknown", "<SENSOR_LIBRARY><NOT_A_TYPE/></SENSOR_LIBRARY>"),
         L"Could not load sensor library: Unrecognised type ID: NOT_A_TYPE"},
        {writeFile("cut", "<SENSOR_LIBRARY><SCALAR NAME=\"A"), L"Could not load sensor library: Parse failed at line: 1, column: 31"},
        {writeFile("empty", ""), L"Invalid sensor library"},
        {writeFile("other", "<SCALAR NAME=\"A\" CATEGORY=\"One\"/>"), L"Invalid sensor library"},
        {kelm::pathFromFs(m_folder / "missing"),
         L"Could not load sensor library: Could not open file for reading: " +
             kelm::pathFromFs(m_folder / "missing").ToStdWstring()},
    };
    for (const Case& c : cases) {
        // A good library is loaded before each case, so the empty state afterwards shows that the
        // failed load cleared it.
        m_library.load(good);
        ASSERT_TRUE(m_library.isLoaded());
        EXPECT_EQ(thrownMessage([&] { m_library.load(c.path); }), c.message);
        EXPECT_TRUE(isEmpty(m_library)) << c.path;
    }

    // A store without the library item closes the session.
    Obsidia5::Session session;
    // A valid store with a scalar directly under the root: the engine opens it, and the load fails
    // only afterwards, when no library item is found.
    append(OB5_getRoot(session.handle()), TID_SCALAR);
    const std::filesystem::path noLibrary = m_folder.path() / "nolibrary";
    ASSERT_EQ(session.saveToFile(noLibrary.wstring()), OB5_OK);
    EXPECT_EQ(thrownMessage([&] { m_library.load(kelm::pathFromFs(noLibrary)); }), L"Invalid sensor library");
    EXPECT_EQ(m_library.session().handle(), nullptr);
    EXPECT_TRUE(isEmpty(m_library));
    // And the next load works again.
    m_library.load(goodXml);
    EXPECT_EQ(names(*m_library.allCategory()), std::vector<std::wstring>{L"A"});
}

TEST_F(SensorLibraryTest, FolderWithoutTheFileIsLookedAtAgain)
{
    const kelm::String folder = kelm::pathFromFs(m_folder.path());
    // A missing file is no error here, unlike with load(): the call returns normally and leaves
    // the library empty.
    m_library.loadFromFolder(folder);
    EXPECT_TRUE(isEmpty(m_library));

    Obsidia5::Session session;
    fillLibrary(OB5_getRoot(session.handle()), {{TID_SCALAR, "A", "One"}});
    // The name is fixed, as loadFromFolder() is given only the folder.
    ASSERT_EQ(session.saveToFile((m_folder / "sensors.library").wstring()), OB5_OK);
    // The earlier miss is not remembered, so the same call now finds the file.
    m_library.loadFromFolder(folder);
    EXPECT_TRUE(m_library.isLoaded());
    EXPECT_EQ(names(*m_library.allCategory()), std::vector<std::wstring>{L"A"});

    // Once loaded, a changed file is not read again.
    testsupport::writeFile(m_folder / "sensors.library", "garbage");
    m_library.loadFromFolder(folder);
    EXPECT_EQ(names(*m_library.allCategory()), std::vector<std::wstring>{L"A"});
}

TEST_F(SensorLibraryTest, ProcessWideLibraryIsOneObject)
{
    // This object outlives the test and stays loaded at the end, so the check for an empty library
    // holds only on its first use in the process.
    SensorLibrary& library = sensorLibrary();
    EXPECT_EQ(&sensorLibrary(), &library);
    // No library file lies beside the test program.
    ASSERT_FALSE(std::filesystem::exists(kelm::fsPath(kelm::JoinPath(kelm::DefaultFolder(), L"sensors.library"))));
    EXPECT_TRUE(isEmpty(library));

    const auto [store, xml] = writeBoth({{TID_SCALAR, "A", "One"}}, "process");
    loadSensorLibrary(xml);
    EXPECT_TRUE(sensorLibrary().isLoaded());
    EXPECT_EQ(names(*sensorLibrary().allCategory()), std::vector<std::wstring>{L"A"});
}

TEST(SensorCategoryOrder, DesignatedFirstThenNamesWithoutCaseInOrderOfCreation)
{
    const SensorCategoryPtr all = kelm::makeRC<SensorCategory>(L"All");
    SensorCategoryModel model;
    // Put in directly and before connecting, so this row does not appear among the announcements.
    model.rows().push_back(all);
    std::vector<int> announced;
    model.rowsInserted.connect([&](const kelm::ModelIndex&, int first, int last) {
        EXPECT_EQ(first, last);
        announced.push_back(first);
    });
    for (const wchar_t* name : {L"beta", L"Alpha", L"alpha", L"", L"BETA", L"a"})
        insertSensorCategorySorted(model, kelm::makeRC<SensorCategory>(name), *all);
    EXPECT_EQ(names(model), (std::vector<std::wstring>{L"All", L"", L"a", L"Alpha", L"alpha", L"beta", L"BETA"}));
    // The rows at which the names went in: "beta" at 1, "Alpha" before it at 1, "alpha" behind its
    // equal at 2. "BETA" goes behind "beta" at 5, and "a" before "Alpha" at 2.
    EXPECT_EQ(announced, (std::vector<int>{1, 1, 2, 1, 5, 2}));

    // The designated category goes in front whenever it comes.
    SensorCategoryModel late;
    const SensorCategoryPtr zed = kelm::makeRC<SensorCategory>(L"Zed");
    insertSensorCategorySorted(late, zed, *all);
    insertSensorCategorySorted(late, kelm::makeRC<SensorCategory>(L"aardvark"), *all);
    // By name "All" would come after "aardvark", so its place at the front comes from being the
    // designated category.
    insertSensorCategorySorted(late, all, *all);
    EXPECT_EQ(names(late), (std::vector<std::wstring>{L"All", L"aardvark", L"Zed"}));
}

TEST(SensorNotes, FirstNotesChildDescribesTheSensor)
{
    Obsidia5::Session session;
    const OB5_Item sensor = append(OB5_getRoot(session.handle()), TID_SCALAR);
    // No notes child, a null item and a notes child without text give the same empty result, so
    // callers need not tell them apart.
    EXPECT_EQ(sensorNotes(sensor), L"");
    EXPECT_EQ(sensorNotes(nullptr), L"");
    const OB5_Item notes = append(sensor, TID_NOTES);
    EXPECT_EQ(sensorNotes(sensor), L"");
    // The two escaped bytes are the UTF-8 form of U+00B1. The literal is split because a hex
    // escape would otherwise take in the "1" that follows as a further digit.
    OB5_setUtf8(notes, VID_LONG_VARSTR, "Gauge pressure, \xc2\xb1" "1%");
    OB5_setUtf8(append(sensor, TID_NOTES), VID_LONG_VARSTR, "second");
    EXPECT_EQ(sensorNotes(sensor), L"Gauge pressure, \u00b11%");
}

TEST_F(SensorLibraryTest, SensorsKeepTheirContentAndOnlyTheFirstLibraryItemCounts)
{
    Obsidia5::Session session;
    const OB5_Item root = OB5_getRoot(session.handle());
    fillLibrary(root, {{TID_FUNCTION, "Table", "Shape"}});
    // A second library item is no part of the library.
    fillLibrary(root, {{TID_SCALAR, "Ignored", "Shape"}});
    const OB5_Item library = OB5_getItem(root, TID_SENSOR_LIBRARY, 0);
    const OB5_Item table = OB5_getItem(library, TID_FUNCTION, 0);
    // Two pairs with nothing but an input are enough, because the test counts the children and
    // does not evaluate the table.
    for (const double point : {0.0, 5.0}) {
        const OB5_Item pair = append(table, TID_FT_IOPAIR);
        OB5_setValue(pair, VID_FTI_DOUBLE, &point, sizeof(point));
    }
    OB5_setUtf8(append(table, TID_NOTES), VID_LONG_VARSTR, "A curve\nof two points");
    // A child of any type is a sensor, with or without a name or a category.
    append(library, TID_GROUP);

    const std::filesystem::path store = m_folder / "content.store";
    ASSERT_EQ(session.saveToFile(store.wstring()), OB5_OK);
    const std::filesystem::path xml = m_folder / "content.xml";
    {
        // The block closes the stream, so the XML is complete on disk before the loop below reads
        // it.
        std::ofstream out(xml, std::ios::binary);
        ObsidiaXmlExport::write(root, out);
    }
    for (const std::filesystem::path& path : {store, xml}) {
        SCOPED_TRACE(path.string());
        m_library.load(kelm::pathFromFs(path));
        // "Ignored" from the second library item is missing, and the unnamed group is listed after
        // the function table.
        EXPECT_EQ(names(*m_library.allCategory()), (std::vector<std::wstring>{L"Table", L""}));
        EXPECT_EQ(names(m_library.categoryModel()), (std::vector<std::wstring>{L"All", L"", L"Shape"}));
        const SensorLibraryItem& sensor = *m_library.category(L"Shape")->rows().front();
        // The children under a sensor must come through both formats, including the line break
        // inside the notes.
        EXPECT_EQ(OB5_getItemCount(sensor.item, TID_FT_IOPAIR), 2);
        EXPECT_EQ(sensorNotes(sensor.item), L"A curve\nof two points");
        const SensorLibraryItem& unnamed = *m_library.category(L"")->rows().front();
        EXPECT_EQ(OB5_getTid(unnamed.item, nullptr), TID_GROUP);
        EXPECT_EQ(unnamed.category, L"");
    }
}
