// Embedded fonts of a setup model: embedding and erasing as undo steps, what opening adds to
// older setups, the registration of the bytes with the system, the bytes handed to renderers,
// the resource page and the texts a font subset is made for.
#include "document/setup_companions.h"
#include "document/setup_tempfolder.h"
#include "fonts/setup_embeddedfonts.h"
#include "fonts/setup_fontregistrar.h"
#include "model/setup_resourcepage.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "support/test_setupfixture.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_session.h"

#include "base/kelm_exception.h"
#include "codec/kelm_digest.h"
#include "codec/kelm_filehash.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"
#include "system/kelm_fileio.h"
#include "text/kelm_hex.h"

#include "testsupport.h"
#include "testsupport_logging.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

const kelm::String SansPath(L"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

// ReadWholeFile fills chars, so the last line converts them one by one: a char of -1 becomes 255
// again, and the result holds the file's bytes unchanged.
std::vector<std::uint8_t> fileBytes(const kelm::String& path)
{
    std::vector<char> bytes;
    kelm::ReadWholeFile(path, bytes);
    return {bytes.begin(), bytes.end()};
}

// Counts the calls and hands out its own handles.
class CountingRegistrar final : public FontRegistrar
{
public:
    FontRegistration registerFont(std::span<const std::uint8_t> bytes) override
    {
        // The size is recorded before the handle is built, so the first font gets 1 + 100 = 101,
        // the second 102. The tests compare unregistered with these numbers.
        registered.push_back(bytes.size());
        return {1, static_cast<FontRegistrationHandle>(registered.size() + 100)};
    }
    void unregisterFont(FontRegistrationHandle handle) override { unregistered.push_back(handle); }

    std::vector<std::size_t> registered;
    std::vector<FontRegistrationHandle> unregistered;
};

// The text starts empty, so a value that getUtf8 does not fill reads as an empty string here, and
// a test cannot tell it from a stored empty one.
std::string utf8Of(SetupItem& item, std::uint16_t vid)
{
    std::string text;
    item.getUtf8(vid, text);
    return text;
}

// A stored setup of display type 1 whose resource page holds one font item as older versions
// wrote it: the bytes, no hash, no face rows.
Obsidia5::Session legacyFontStore(const std::vector<std::uint8_t>& font)
{
    Obsidia5::Session session;
    const OB5_Item setup = setuptest::addChild(OB5_getRoot(session.handle()), 23);
    const std::uint16_t displayType = 1;
    const std::int32_t compatibility = 1;
    OB5_setValue(setup, VID_DISPLAY_TYPE, &displayType, sizeof displayType);
    OB5_setValue(setup, VID_COMPATIBILITY_VERSION, &compatibility, sizeof compatibility);
    const OB5_Item page = setuptest::addChild(setup, TID_SCREEN_PAGES);
    OB5_setValue(page, VID_IDNUM, &ResourcePageNumber, sizeof ResourcePageNumber);
    const OB5_Item item = setuptest::addChild(page, TID_GAUGE);
    const std::uint16_t kind = EmbeddedFontGaugeKind;
    OB5_setValue(item, VID_GAUGE, &kind, sizeof kind);
    // The identifier holds path separators and a parent folder on purpose. Loading reads the faces
    // through a temporary file, and this name must not keep that from working.
    OB5_setUtf16(item, VID_FONT, L"../Legacy/Font");
    // EXPECT, not ASSERT: a fatal assertion returns without a value, which does not compile in a
    // function that returns a session.
    EXPECT_TRUE(StorageItemValues(item).setData(static_cast<std::uint32_t>(font.size()), font.data()));
    return session;
}

// Gives a test a model in memory with one setup item, a history that records its edits, and a
// counting registrar in place of the installed one. No setup file is opened, so loadFonts runs
// only when a test calls it.
class EmbeddedFontsTest : public ::testing::Test
{
protected:
    EmbeddedFontsTest()
    {
        auto storage = std::make_unique<ObsidiaUndoProxy>();
        // The setup item has to be in the storage before the model takes it over, as the resource
        // page is made among its children. A model without one cannot build a page, as a test
        // below shows.
        setuptest::addChild(OB5_getRoot(storage->session().handle()), 23);
        m_model = std::make_unique<SetupModel>(std::move(storage));
        // The history comes last, so building the fixture leaves no step and the undo position of
        // a fresh test is 0.
        m_model->setUndoHandler(&m_history);
    }
    ~EmbeddedFontsTest() override
    {
        // Tests may have reset the model already, hence the check. The model lets go of the
        // history first, then goes itself while the counting registrar is still installed, and
        // only then does the previous registrar come back.
        if (m_model)
            m_model->setUndoHandler(nullptr);
        m_model.reset();
        setFontRegistrar(m_savedRegistrar);
    }

    std::string lastStepText() const
    {
        // The undo position counts the steps in effect, so at position 1 the last step is entry 0.
        // When there is no such entry the text is empty.
        const kelm::Command* step = m_history.entryCommand(m_history.undoPosition() - 1);
        return step ? step->text().toUtf8() : std::string();
    }
    kelm::String pathIn(const std::string& name) const { return kelm::String((m_dir / name).wstring()); }
    // Also used with an empty vector, which leaves a file of length 0. A failed write marks the
    // test as failed but still returns the path.
    kelm::String writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        const kelm::String path = pathIn(name);
        EXPECT_TRUE(kelm::WriteWholeFile(path, reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return path;
    }

    // Declared before m_savedRegistrar because that member's initialiser passes this one on; in
    // the other order an object not yet constructed would be handed to setFontRegistrar.
    std::shared_ptr<CountingRegistrar> m_registrar = std::make_shared<CountingRegistrar>();
    // setFontRegistrar installs the new registrar and returns the one it replaces, so this single
    // line both installs and saves. It runs before the constructor body, so the model is created
    // with the counting registrar in place.
    std::shared_ptr<FontRegistrar> m_savedRegistrar = setFontRegistrar(m_registrar);
    testsupport::TempDir m_dir;
    kelm::CommandHistory m_history;
    std::unique_ptr<SetupModel> m_model;
};

} // namespace

TEST_F(EmbeddedFontsTest, BadFilesFailOrEmbedWithoutDescription)
{
    // Nothing to read: refused, and nothing written.
    for (const kelm::String& path : {writeFile("empty.ttf", {}), pathIn("missing.ttf")}) {
        // A plain try block instead of EXPECT_THROW, as the message with the path in it is part of
        // what is checked. ADD_FAILURE is reached only if embedFont returns.
        try {
            m_model->embedFont(path);
            ADD_FAILURE() << "embedded " << path.toUtf8();
        } catch (const kelm::Exception& e) {
            EXPECT_EQ(e.message(), L"Could not load font file " + path);
        }
    }
    // No page may be left behind: embedding makes the resource page when it is missing, so the
    // file has to be read before anything is created.
    EXPECT_EQ(m_model->findResourcePage(), nullptr);
    EXPECT_EQ(m_history.undoPosition(), 0u);

    // Bytes FreeType cannot read embed with an empty comment and no faces; hostile bytes
    // (a mangled font, a cut one, noise) never bring it down.
    std::vector<std::uint8_t> mangled = fileBytes(SansPath);
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    // The first 12 bytes, the sfnt header with the table count, stay intact so that a reader goes
    // on into the damaged table directory behind it. From there each seventh byte changes: 12, 19,
    // 26 and so on up to 1993.
    for (std::size_t at = 12; at < 2000; at += 7)
        mangled[at] = static_cast<std::uint8_t>(random());
    std::vector<std::uint8_t> cut = fileBytes(SansPath);
    // The table directory at the start survives the cut, but tables that lie in the last two
    // thirds are now outside the data.
    cut.resize(cut.size() / 3);
    std::vector<std::uint8_t> noise(4096);
    for (std::uint8_t& byte : noise)
        byte = static_cast<std::uint8_t>(random());
    const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o', '\n'};
    // The four contents differ, so no embedding finds an earlier item with the same hash, and each
    // one goes the whole way of a new font.
    for (const auto& [name, bytes] : std::map<std::string, std::vector<std::uint8_t>>{
             {"text.ttf", text}, {"mangled.ttf", mangled}, {"cut.ttf", cut}, {"noise.ttf", noise}}) {
        const kelm::RCPtr<SetupItem> item = m_model->embedFont(writeFile(name, bytes));
        ASSERT_TRUE(item) << name;
        std::vector<std::uint8_t> stored;
        EXPECT_TRUE(item->getDataBlob(stored) && stored == bytes) << name;
        // Only the plain text is sure to have no description. The other three are held to storing
        // their bytes unchanged, whatever FreeType makes of them.
        if (name == "text.ttf") {
            EXPECT_EQ(item->getString(VID_COMMENT), L"");
            EXPECT_EQ(item->childCount(TID_GROUP), 0);
        }
    }
}

TEST_F(EmbeddedFontsTest, LoadingCompletesOlderFontItemsInOneStepAndRegistersOncePerHash)
{
    const std::vector<std::uint8_t> bytes = fileBytes(SansPath);
    Obsidia5::Session store = legacyFontStore(bytes);
    auto storage = std::make_unique<ObsidiaUndoProxy>();
    OB5_copyItem(OB5_getRoot(store.handle()), OB5_getRoot(storage->session().handle()));
    // The model built by the fixture gives up the history before the assignment destroys it; the
    // new model then gets the same, still empty history.
    m_model->setUndoHandler(nullptr);
    m_model = std::make_unique<SetupModel>(std::move(storage));
    // Unlike the opening of a file further down, the history is attached before loadFonts here, so
    // the completion is recorded and can be checked as an undo step.
    m_model->setUndoHandler(&m_history);

    // The faces are read through a temporary file, which goes again.
    testsupport::TempDir temp;
    // The base folder is a setting shared beyond this test, so it is saved and put back right
    // after the one call that needs it. The fresh folder makes sure that a file found below comes
    // from this loadFonts.
    const kelm::String savedBase = configuredTempBaseFolderSetting();
    setConfiguredTempBaseFolderSetting(kelm::String(temp.path().wstring()));
    m_model->loadFonts();
    setConfiguredTempBaseFolderSetting(savedBase);
    // Only regular files count as left over; an emptied subfolder may stay.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.path()))
        EXPECT_FALSE(entry.is_regular_file()) << entry.path();
    const kelm::RCPtr<SetupItem> item = m_model->findResourcePage()->childAt(TID_GAUGE, 0);
    EXPECT_EQ(utf8Of(*item, VID_FONT_HASH), fontHash(bytes));
    ASSERT_EQ(item->childCount(TID_GROUP), 1);
    EXPECT_EQ(utf8Of(*item->childAt(TID_GROUP, 0), VID_NAME), "DejaVu Sans Book");
    // Hash and face row were added together in one step, so the single undo below must take both
    // away.
    EXPECT_EQ(m_history.undoPosition(), 1u);
    m_history.undo();
    EXPECT_FALSE(item->hasValue(VID_FONT_HASH));
    EXPECT_EQ(item->childCount(TID_GROUP), 0);
    // The redo brings hash and face row back, so the next loadFonts meets a complete item. Without
    // it the item would be completed again and a further step recorded.
    m_history.redo();

    // Complete items record nothing; the bytes were offered once, however often they come.
    m_model->loadFonts();
    EXPECT_EQ(m_history.undoPosition(), 1u);
    const kelm::String copy = writeFile("copy.ttf", bytes);
    // The copy has the hash of the item already there, so its bytes are not offered again: the one
    // entry in registered stems from the first loadFonts.
    m_model->embedFont(copy);
    EXPECT_EQ(m_registrar->registered.size(), 1u);

    m_model->setUndoHandler(nullptr);
    m_model.reset();
    // The only font registered got handle 101, and it comes back exactly once although the bytes
    // were met three times.
    EXPECT_EQ(m_registrar->unregistered, std::vector<FontRegistrationHandle>{101});
}

TEST_F(EmbeddedFontsTest, TheResourcePageIsMadeOnceAndThroughTheScreen)
{
    const kelm::RCPtr<SetupItemImpl> page = m_model->resourcePage();
    ASSERT_TRUE(page);
    EXPECT_EQ(lastStepText(), "Create Screen 32767");
    // The second call returns the same object and records no step, which the position of 1 below
    // confirms. A caller may therefore ask for the page as often as it likes.
    EXPECT_EQ(m_model->resourcePage(), page);
    EXPECT_EQ(m_history.undoPosition(), 1u);
    // The resource page gets no default content.
    EXPECT_EQ(page->childCount(TID_GAUGE), 0);

    // A setup without a setup item can build no page.
    SetupModel empty;
    // The store of this model is empty, so there is no parent to put a page under. The failure is
    // an exception with a fixed text, not a null page.
    try {
        createScreenPage(empty, 1);
        ADD_FAILURE() << "a page was made";
    } catch (const kelm::Exception& e) {
        EXPECT_EQ(e.message(), L"Screen::createPage: Could not build screen item.");
    }
}

namespace {

// A screen that makes pages but never admits to having any: page returns null for each number and
// loadPages does nothing. The model can then find a page only by looking through the stored ones.
class PageMakingScreen final : public SetupScreen
{
public:
    explicit PageMakingScreen(std::vector<int>& made) : m_made(made) {}
    void loadPages() override {}
    kelm::RCPtr<SetupItemImpl> page(int) const override { return nullptr; }
    kelm::RCPtr<SetupItemImpl> createPage(Setup& setup, int number) override
    {
        // The number is noted before the base class does the work, so an attempt that throws is
        // counted too.
        m_made.push_back(number);
        return SetupScreen::createPage(setup, number);
    }

private:
    // Refers to a vector of the test, which must outlive the screen. In the test below it is
    // declared before the model, so it is destroyed after it.
    std::vector<int>& m_made;
};

} // namespace

TEST_F(EmbeddedFontsTest, AScreenMakesTheResourcePageAndStoredPagesAreFoundWithoutIt)
{
    // The factories are shared by all models, so the whole set is copied and put back once this
    // one model is made. Later tests then get the usual screens again.
    const SetupCompanionFactories saved = setupCompanionFactories();
    std::vector<int> made;
    setupCompanionFactories().screen = [&made](::Setup&) { return std::make_unique<PageMakingScreen>(made); };
    std::shared_ptr<SetupModel> model = newSetupModel(1);
    setupCompanionFactories() = saved;

    EXPECT_EQ(model->findResourcePage(), nullptr);
    const kelm::RCPtr<SetupItemImpl> page = model->resourcePage();
    // The page was made by the installed screen, not past it, and under the number 32767.
    EXPECT_EQ(made, std::vector<int>{32767});
    // The screen does not list it, yet it is found among the stored pages.
    EXPECT_EQ(model->findResourcePage(), page);
    EXPECT_EQ(model->resourcePage(), page);
    // Neither findResourcePage nor the second resourcePage made another page, although the screen
    // still answers null when asked for one.
    EXPECT_EQ(made.size(), 1u);
}

// ---- embedding, loading and reading fonts through an opened setup ----

namespace {

const std::filesystem::path SystemFontFolder = "/usr/share/fonts/truetype/dejavu";

kelm::String systemFont(const char* name)
{
    return kelm::String((SystemFontFolder / name).wstring());
}

std::vector<std::uint8_t> wholeFile(const std::filesystem::path& path)
{
    return fileBytes(kelm::String(path.wstring()));
}

// The digest comes from the file through FileHash and not from fontHash, so the expected value
// does not rest on the function that the tests check.
std::string sha1Hex(const std::filesystem::path& path)
{
    const auto digest = kelm::FileHash<kelm::Sha1>(kelm::String(path.wstring()));
    return kelm::BytesToHexString(digest.data(), digest.size());
}

// The identifier as the rule builds it from the landed pieces: the stem, "-", and the first
// six characters of the grouped text of the hash's first 39 characters, separators dropped.
std::string identifierByRule(const std::string& stem, const std::string& hash)
{
    // Reads 39 characters from the hash whatever its length, so the hash must have at least that
    // many. A SHA-1 in hex has 40, and the last one has no influence on the identifier.
    std::string grouped = kelm::bytesToGroupedString(hash.data(), 39).toUtf8();
    // The separators go before the six characters are counted; otherwise a separator among them
    // would take the place of a character. For the stem DejaVuSans the result is 10 + 1 + 6 = 17
    // characters long.
    std::erase(grouped, '-');
    return stem + "-" + grouped.substr(0, 6);
}

std::string textOf(OB5_Item item, std::uint16_t vid)
{
    return Obsidia5::getUtf8(item, vid);
}

// The value when it is stored with exactly its width; nothing otherwise.
template <class T>
std::optional<T> exactValue(OB5_Item item, std::uint16_t vid)
{
    T value{};
    // The width is checked first, so a number stored with two bytes is not accepted as a 32-bit
    // one. A missing value gives nothing, which differs from a stored 0 when compared with an
    // optional holding 0.
    if (OB5_getValueSize(item, vid) != sizeof value || !Obsidia5::getValueExact(item, vid, &value, sizeof value))
        return std::nullopt;
    return value;
}

// Keeps count of what reaches the registrar, and the handles given back.
class TallyRegistrar final : public FontRegistrar
{
public:
    explicit TallyRegistrar(bool fail = false) : m_fail(fail) {}
    FontRegistration registerFont(std::span<const std::uint8_t> bytes) override
    {
        // Keeps the hash instead of the size, so that tests can check which font came and in what
        // order. It is noted before the failure case, so refused fonts are counted as well.
        registered.push_back(fontHash(bytes));
        if (m_fail)
            return {};
        // Handles count the successes from 101 on. Each registrar counts for itself, so two of
        // them hand out equal numbers.
        return {1, ++m_next};
    }
    void unregisterFont(FontRegistrationHandle handle) override { unregistered.push_back(handle); }

    std::vector<std::string> registered;
    std::vector<FontRegistrationHandle> unregistered;

private:
    bool m_fail;
    FontRegistrationHandle m_next = 100;
};

// Installs a registrar for the length of a scope. Scopes may be nested as long as they end in
// reverse order, since each one puts back what it found.
class ScopedRegistrar
{
public:
    explicit ScopedRegistrar(std::shared_ptr<FontRegistrar> registrar) : m_previous(setFontRegistrar(std::move(registrar))) {}
    ~ScopedRegistrar() { setFontRegistrar(m_previous); }
    // A copy would put the previous registrar back a second time, possibly while a newer one
    // should still be installed.
    ScopedRegistrar(const ScopedRegistrar&) = delete;
    ScopedRegistrar& operator=(const ScopedRegistrar&) = delete;

private:
    std::shared_ptr<FontRegistrar> m_previous;
};

// A stored setup of display type 1 with page 0; fill adds to it before it is written.
void writeSetupFile(const std::filesystem::path& path, const std::function<void(OB5_Item setup)>& fill = {})
{
    Obsidia5::Session session;
    const OB5_Item setup = setuptest::addChild(OB5_getRoot(session.handle()), 23);
    const std::uint16_t displayType = 1;
    const std::int32_t compatibility = 1;
    OB5_setValue(setup, VID_DISPLAY_TYPE, &displayType, sizeof displayType);
    OB5_setValue(setup, VID_COMPATIBILITY_VERSION, &compatibility, sizeof compatibility);
    const std::uint16_t zero = 0;
    OB5_setValue(setuptest::addChild(setup, TID_SCREEN_PAGES), VID_IDNUM, &zero, sizeof zero);
    // An empty function tests as false, so a caller without additions gets a setup with page 0
    // only.
    if (fill)
        fill(setup);
    // ASSERT is possible here because the function returns nothing. It leaves only this function,
    // so a caller carries on after a failed save and the test is merely marked as failed.
    ASSERT_EQ(session.saveToFile(path.wstring()), OB5_OK);
}

// A font item as an older designer stored it: identifier, file name and bytes only.
OB5_Item addBareFontItem(OB5_Item resourcePage, const std::string& identifier, const std::vector<std::uint8_t>& bytes)
{
    const OB5_Item item = setuptest::addChild(resourcePage, TID_GAUGE);
    const std::uint16_t kind = EmbeddedFontGaugeKind;
    OB5_setValue(item, VID_GAUGE, &kind, sizeof kind);
    OB5_setUtf8(item, VID_FONT, identifier.c_str());
    OB5_setUtf8(item, VID_FILE_NAME, (identifier + ".ttf").c_str());
    // The braces set the remaining members to zero. The block only points into the caller's
    // vector, which must live at least until the bytes are inserted.
    OB5_Location block{};
    block.kind = OB5_LOCATION_MEMORY;
    block.size = bytes.size();
    block.pointer = bytes.data();
    EXPECT_EQ(OB5_insertData(item, &block, 0), OB5_OK);
    return item;
}

OB5_Item addStoredResourcePage(OB5_Item setup)
{
    const OB5_Item page = setuptest::addChild(setup, TID_SCREEN_PAGES);
    // A variable of its own fixes the width at two bytes. The tests read the number back with
    // exactValue, which rejects any other width.
    const std::uint16_t number = ResourcePageNumber;
    OB5_setValue(page, VID_IDNUM, &number, sizeof number);
    return page;
}

// Works on a setup that is written to a file and opened again, so that what opening itself does to
// stored fonts can be seen. A test calls open first, edits through the model it returns, and reads
// the recorded rows with steps.
class FontEmbeddingTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // m_history is declared after m_model and so destroyed before it. Without this the model
        // would still refer to a history that is gone. The check is for tests that have already
        // dropped their model.
        if (m_model)
            m_model->setUndoHandler(nullptr);
    }

    // Opens the stored setup and records its edits from then on.
    SetupModel& open(const std::function<void(OB5_Item setup)>& fill = {})
    {
        writeSetupFile(m_path, fill);
        m_model = openSetupModel(kelm::String(m_path.wstring()));
        // Attached only after opening, so changes made while loading do not appear in steps. The
        // returned reference is good until the test resets or replaces m_model.
        m_model->setUndoHandler(&m_history);
        return *m_model;
    }

    // The rows recorded since the setup was opened.
    std::vector<std::string> steps() const
    {
        std::vector<std::string> rows = setuptest::historyRows(m_history);
        // The first row stands before the recorded steps and is none itself. With it removed, a
        // setup that was only opened gives an empty list.
        rows.erase(rows.begin());
        return rows;
    }

    OB5_Item fontGroupItem(int index) const
    {
        // Looks the page up anew on each call, so it can be used after undo and redo, when the
        // page may have gone and come back. Without a page it gives null; the index counts the
        // font items of the page from 0.
        const kelm::RCPtr<SetupItemImpl> page = m_model->findResourcePage();
        return page ? Obsidia5::childAt(page->storageItem(), TID_GAUGE, index) : nullptr;
    }

    std::shared_ptr<TallyRegistrar> m_registrar = std::make_shared<TallyRegistrar>();
    // Placed after the registrar it installs and before the model. Members go in reverse order, so
    // a model still alive at the end is destroyed before the previous registrar returns.
    ScopedRegistrar m_installed{m_registrar};
    testsupport::TempDir m_dir;
    std::filesystem::path m_path = m_dir / "fonts.px76.ksm";
    std::shared_ptr<SetupModel> m_model;
    kelm::CommandHistory m_history;
};

} // namespace

TEST_F(FontEmbeddingTest, DejaVuSansIsStoredWithItsDescriptionAndOneFaceInOneStep)
{
    SetupModel& model = open();
    ASSERT_EQ(model.findResourcePage(), nullptr);
    const std::filesystem::path file = SystemFontFolder / "DejaVuSans.ttf";
    const std::vector<std::uint8_t> bytes = wholeFile(file);
    const std::string hash = sha1Hex(file);
    const std::string identifier = identifierByRule("DejaVuSans", hash);

    const kelm::RCPtr<SetupItem> font = model.embedFont(systemFont("DejaVuSans.ttf"));

    // The resource page is made among the setup item's pages and holds the one font item.
    const kelm::RCPtr<SetupItemImpl> page = model.findResourcePage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Obsidia5::getParent(page->storageItem()), model.setupItem()->storageItem());
    EXPECT_EQ(Obsidia5::getTid(page->storageItem()), TID_SCREEN_PAGES);
    EXPECT_EQ(exactValue<std::uint16_t>(page->storageItem(), VID_IDNUM), std::optional<std::uint16_t>(32767));
    ASSERT_EQ(OB5_getItemCount(page->storageItem(), TID_GAUGE), 1);
    ASSERT_NE(font, nullptr);
    const OB5_Item item = font->storageItem();
    EXPECT_EQ(item, fontGroupItem(0));

    // Written as a number, not as EmbeddedFontGaugeKind, so that a change of the constant, which
    // would alter stored setups, fails here.
    EXPECT_EQ(exactValue<std::uint16_t>(item, VID_GAUGE), std::optional<std::uint16_t>(10));
    EXPECT_EQ(textOf(item, VID_FONT), identifier);
    // Checks the length on its own: 11 + 6 = 17. The line above compares with a helper that would
    // return a shorter text without complaint if the grouped hash were too short.
    EXPECT_EQ(textOf(item, VID_FONT).size(), std::string("DejaVuSans-").size() + 6);
    EXPECT_EQ(textOf(item, VID_FONT_HASH), hash);
    EXPECT_EQ(textOf(item, VID_FILE_NAME), "DejaVuSans.ttf");
    EXPECT_EQ(Obsidia5::getBytes(item, VID_DATA), bytes);
    EXPECT_EQ(exactValue<std::uint32_t>(item, VID_DATA_SIZE), std::optional<std::uint32_t>(bytes.size()));

    // The comment takes the full name, the copyright and the trademark, in that order.
    const std::optional<FontFileInfo> info = readFontFileInfo(bytes);
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->copyright.empty());
    const std::string comment = textOf(item, VID_COMMENT);
    EXPECT_TRUE(comment.starts_with("Font: DejaVu Sans\nCopyright: ")) << comment;
    EXPECT_EQ(comment, "Font: " + info->fullName.toUtf8() + "\nCopyright: " + info->copyright.toUtf8()
                           + "\nTrademark: " + info->trademark.toUtf8() + "\n");

    ASSERT_EQ(OB5_getItemCount(item, TID_GROUP), 1);
    const OB5_Item face = Obsidia5::childAt(item, TID_GROUP, 0);
    // The face is named by family and style, DejaVu Sans and Book, while the comment above uses
    // the font's full name, which is only DejaVu Sans.
    EXPECT_EQ(textOf(face, VID_NAME), "DejaVu Sans Book");
    EXPECT_EQ(textOf(face, VID_FONT_FAMILY), "DejaVu Sans");
    EXPECT_EQ(textOf(face, VID_FONT_STYLE_NAME), "Book");
    EXPECT_EQ(exactValue<std::uint16_t>(face, VID_FONT_FACE_INDEX), std::optional<std::uint16_t>(0));
    EXPECT_EQ(exactValue<std::uint16_t>(face, VID_FONT_VARIATION_INDEX), std::optional<std::uint16_t>(0));
    EXPECT_EQ(exactValue<std::uint32_t>(face, VID_FONT_FREETYPE_FACE_INDEX), std::optional<std::uint32_t>(0));
    EXPECT_EQ(exactValue<std::uint32_t>(face, VID_FONT_STYLE), std::optional<std::uint32_t>(0));
    EXPECT_EQ(textOf(face, VID_FONT_WINDOWS_NAME), "DejaVu Sans");

    // The engine keeps values in the order they were first written, and saves them so.
    EXPECT_EQ(Obsidia5::getValueList(item),
              (std::vector<std::uint16_t>{VID_GAUGE, VID_FONT, VID_DATA, VID_DATA_SIZE, VID_FONT_HASH, VID_FILE_NAME,
                                          VID_COMMENT}));
    EXPECT_EQ(Obsidia5::getValueList(face),
              (std::vector<std::uint16_t>{VID_NAME, VID_FONT_FAMILY, VID_FONT_STYLE_NAME, VID_FONT_FACE_INDEX,
                                          VID_FONT_VARIATION_INDEX, VID_FONT_FREETYPE_FACE_INDEX, VID_FONT_STYLE,
                                          VID_FONT_WINDOWS_NAME}));

    // A single row, although page, font item and face row were all created. A page made on the way
    // to embedding gets no step of its own, unlike one made by calling resourcePage directly.
    EXPECT_EQ(steps(), std::vector<std::string>{"Embed Font \"" + identifier + "\""});
    EXPECT_EQ(m_registrar->registered, std::vector<std::string>{hash});

    // The one step takes the page away with the font, and puts both back.
    m_history.undo();
    EXPECT_EQ(model.findResourcePage(), nullptr);
    m_history.redo();
    // Stops the test if the redo did not bring the item back, as the lines below would otherwise
    // read from a null item.
    ASSERT_NE(fontGroupItem(0), nullptr);
    EXPECT_EQ(textOf(fontGroupItem(0), VID_FONT), identifier);
    EXPECT_EQ(Obsidia5::getBytes(fontGroupItem(0), VID_DATA), bytes);
    EXPECT_EQ(OB5_getItemCount(fontGroupItem(0), TID_GROUP), 1);
}

TEST_F(FontEmbeddingTest, TheSameBytesEmbeddedAgainGiveTheFirstItemAndRecordNothing)
{
    SetupModel& model = open();
    const kelm::RCPtr<SetupItem> first = model.embedFont(systemFont("DejaVuSans.ttf"));
    const std::vector<std::string> recorded = steps();
    // The saved form of the whole store serves as the reference. Comparing it later finds any
    // change, also one that went past the history.
    const std::vector<std::uint8_t> saved = setuptest::memorySave(model.session().handle());

    // A copy under another name in another folder is the same font.
    const std::filesystem::path copy = m_dir / "Renamed.Font.otf";
    std::filesystem::copy_file(SystemFontFolder / "DejaVuSans.ttf", copy);
    for (const kelm::String& path : {systemFont("DejaVuSans.ttf"), kelm::String(copy.wstring())}) {
        const kelm::RCPtr<SetupItem> again = model.embedFont(path);
        ASSERT_NE(again, nullptr);
        // Compares the stored items and not the objects around them, so it does not matter whether
        // the model returns the same wrapper twice.
        EXPECT_EQ(again->storageItem(), first->storageItem());
    }
    EXPECT_EQ(steps(), recorded);
    EXPECT_EQ(setuptest::memorySave(model.session().handle()), saved);
    EXPECT_EQ(m_registrar->registered.size(), 1u);
}

TEST_F(FontEmbeddingTest, FaceRowsOfSystemFilesFollowTheStyleWordRule)
{
    // The system names of a file are its Windows-platform family names: a face the system
    // knows by its full name keeps style bits 0; otherwise Bold and Italic become bits and
    // the remaining words name the face when the system knows that name, else the family.
    struct Case
    {
        const char* file;
        const char* stem;
        const char* name;
        const char* windowsName;
        // Bold counts 1 and Italic 2. For DejaVu Serif Bold Italic both words are taken out,
        // giving 1 + 2 = 3, and DejaVu Serif is left, which the system knows.
        std::uint32_t styleBits;
    };
    const Case cases[] = {
        {"DejaVuSerif-BoldItalic.ttf", "DejaVuSerif-BoldItalic", "DejaVu Serif Bold Italic", "DejaVu Serif", 3},
        {"DejaVuSans-Bold.ttf", "DejaVuSans-Bold", "DejaVu Sans Bold", "DejaVu Sans", 1},
        {"DejaVuSerif-Italic.ttf", "DejaVuSerif-Italic", "DejaVu Serif Italic", "DejaVu Serif", 2},
        // "Oblique" is no style word: kept, and the system knows no such name.
        {"DejaVuSans-Oblique.ttf", "DejaVuSans-Oblique", "DejaVu Sans Oblique", "DejaVu Sans", 0},
        // The family of the condensed cut is "DejaVu Sans"; the system knows the kept word.
        {"DejaVuSansCondensed-Bold.ttf", "DejaVuSansCondensed-Bold", "DejaVu Sans Condensed Bold",
         "DejaVu Sans Condensed", 1},
    };
    // One model takes all the fonts in turn, so the loop also shows that they share one resource
    // page; the count after it must equal the number of cases.
    SetupModel& model = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const kelm::RCPtr<SetupItem> font = model.embedFont(systemFont(c.file));
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(textOf(font->storageItem(), VID_FONT),
                  identifierByRule(c.stem, sha1Hex(SystemFontFolder / c.file)));
        ASSERT_EQ(OB5_getItemCount(font->storageItem(), TID_GROUP), 1);
        const OB5_Item face = Obsidia5::childAt(font->storageItem(), TID_GROUP, 0);
        EXPECT_EQ(textOf(face, VID_NAME), c.name);
        // Each of these files gives its face's name as its full name.
        EXPECT_TRUE(textOf(font->storageItem(), VID_COMMENT).starts_with("Font: " + std::string(c.name) + "\nCopyright: "));
        EXPECT_EQ(textOf(face, VID_FONT_WINDOWS_NAME), c.windowsName);
        EXPECT_EQ(exactValue<std::uint32_t>(face, VID_FONT_STYLE), std::optional<std::uint32_t>(c.styleBits));
    }
    EXPECT_EQ(OB5_getItemCount(model.findResourcePage()->storageItem(), TID_GAUGE), std::size(cases));
}

TEST_F(FontEmbeddingTest, FontDataGivesTheEmbeddedBytesAndTheFaceRowsIndex)
{
    SetupModel& model = open();
    const std::vector<std::uint8_t> bytes = wholeFile(SystemFontFolder / "DejaVuSans.ttf");
    const kelm::RCPtr<SetupItem> font = model.embedFont(systemFont("DejaVuSans.ttf"));
    const kelm::String identifier = kelm::String::fromUtf8(textOf(font->storageItem(), VID_FONT));

    const FontData data = model.fontData(identifier, 0);
    ASSERT_NE(data.data, nullptr);
    EXPECT_EQ(data.size, bytes.size());
    EXPECT_EQ(std::vector<std::uint8_t>(data.data, data.data + data.size), bytes);
    EXPECT_EQ(data.faceIndex, 0);

    // Nothing for an unknown font, a near name or a style without a face row.
    for (const auto& [name, style] : std::vector<std::pair<kelm::String, int>>{
             {L"Unknown-abcdef", 0}, {identifier + L" ", 0}, {kelm::String(L"DejaVuSans"), 0}, {identifier, 1}}) {
        SCOPED_TRACE(name.toUtf8() + " " + std::to_string(style));
        const FontData none = model.fontData(name, style);
        EXPECT_EQ(none.data, nullptr);
        EXPECT_EQ(none.size, 0u);
        EXPECT_EQ(none.faceIndex, 0);
    }

    // The face index is the face row's FreeType form; the bytes stay the font item's.
    const OB5_Item face = Obsidia5::childAt(font->storageItem(), TID_GROUP, 0);
    // In FreeType's form the low 16 bits are the face and the bits above them the named instance,
    // so this is instance 2 of face 1. The file has no such face; the value only has to come
    // through unchanged.
    const std::uint32_t faceIndex = 0x00020001;
    // Written straight into the storage, past the model. The next fontData call has to see it, so
    // the index may not be remembered from an earlier call.
    OB5_setValue(face, VID_FONT_FREETYPE_FACE_INDEX, &faceIndex, sizeof faceIndex);
    EXPECT_EQ(model.fontData(identifier, 0).faceIndex, 0x00020001);
    EXPECT_EQ(model.fontData(identifier, 0).size, bytes.size());
    OB5_deleteValue(face, VID_FONT_FREETYPE_FACE_INDEX);
    EXPECT_EQ(model.fontData(identifier, 0).faceIndex, 0);

    // A size stored with two bytes is no size.
    const std::uint16_t narrow = 1234;
    OB5_setValue(font->storageItem(), VID_DATA_SIZE, &narrow, sizeof narrow);
    const FontData narrowSize = model.fontData(identifier, 0);
    // The data pointer is still set while the size is 0, so whoever uses the result must look at
    // the size and not only at the pointer.
    EXPECT_EQ(narrowSize.size, 0u);
    EXPECT_NE(narrowSize.data, nullptr);
}

TEST_F(FontEmbeddingTest, ErasingRemovesTheFirstItemOfTheIdentifierOnly)
{
    SetupModel& model = open();
    const kelm::RCPtr<SetupItem> sans = model.embedFont(systemFont("DejaVuSans.ttf"));
    const kelm::RCPtr<SetupItem> serif = model.embedFont(systemFont("DejaVuSerif-BoldItalic.ttf"));
    const std::string sansId = textOf(sans->storageItem(), VID_FONT);
    const std::string serifId = textOf(serif->storageItem(), VID_FONT);
    const std::size_t before = steps().size();

    model.eraseFont(kelm::String::fromUtf8(sansId));
    // The counts are compared with the number before, so exactly one step was added by the
    // erasing, whatever embedding recorded.
    ASSERT_EQ(steps().size(), before + 1);
    EXPECT_EQ(steps().back(), "Erase Font \"" + sansId + "\"");
    ASSERT_EQ(OB5_getItemCount(model.findResourcePage()->storageItem(), TID_GAUGE), 1);
    EXPECT_EQ(textOf(fontGroupItem(0), VID_FONT), serifId);
    // The registration stays while the setup lives.
    EXPECT_TRUE(m_registrar->unregistered.empty());

    // Not a prefix, not a near name, not another case; an erased one is gone.
    model.eraseFont(kelm::String::fromUtf8(serifId.substr(0, serifId.size() - 1)));
    model.eraseFont(kelm::String::fromUtf8(serifId + "x"));
    // The identifier contains capitals from its stem, so the lower-case form is really a different
    // text. An identifier in small letters only would make this call erase the font.
    model.eraseFont(kelm::String::fromUtf8(serifId).toLower());
    model.eraseFont(kelm::String::fromUtf8(sansId));
    EXPECT_EQ(OB5_getItemCount(model.findResourcePage()->storageItem(), TID_GAUGE), 1);
    EXPECT_EQ(steps().size(), before + 1);

    m_history.undo();
    ASSERT_EQ(OB5_getItemCount(model.findResourcePage()->storageItem(), TID_GAUGE), 2);
    // The undo puts the font back at its old place, index 0, and not behind the serif font. The
    // order matters because the first match is the one that is erased.
    EXPECT_EQ(textOf(fontGroupItem(0), VID_FONT), sansId);
}

TEST_F(FontEmbeddingTest, OfTwoItemsWithOneIdentifierErasingTakesTheFirst)
{
    const std::vector<std::uint8_t> bytes = wholeFile(SystemFontFolder / "DejaVuSans.ttf");
    SetupModel& model = open([&](OB5_Item setup) {
        const OB5_Item page = addStoredResourcePage(setup);
        // Identifier and bytes are the same for both items, so a name is added to tell which one
        // is left. Such twins can only come from a stored setup: embedding the same bytes twice
        // gives one item.
        OB5_setUtf8(addBareFontItem(page, "Twin-aaaaaa", bytes), VID_NAME, "first");
        OB5_setUtf8(addBareFontItem(page, "Twin-aaaaaa", bytes), VID_NAME, "second");
    });
    model.eraseFont(L"Twin-aaaaaa");
    ASSERT_EQ(OB5_getItemCount(model.findResourcePage()->storageItem(), TID_GAUGE), 1);
    EXPECT_EQ(textOf(fontGroupItem(0), VID_NAME), "second");
    EXPECT_EQ(steps(), std::vector<std::string>{"Erase Font \"Twin-aaaaaa\""});
}

TEST_F(FontEmbeddingTest, FilesWithoutBytesFailAndWriteNothing)
{
    SetupModel& model = open();
    const std::filesystem::path empty = m_dir / "empty.ttf";
    // Opening a file for writing creates it, so closing it at once leaves an existing file with no
    // bytes.
    std::ofstream(empty).close();
    const std::filesystem::path missing = m_dir / "missing.ttf";
    const std::filesystem::path folder = m_dir / "folder.ttf";
    // A path that exists but is no file must give the same error as a missing one.
    std::filesystem::create_directory(folder);
    const std::vector<std::uint8_t> saved = setuptest::memorySave(model.session().handle());

    for (const std::filesystem::path& path : {empty, missing, folder}) {
        SCOPED_TRACE(path.string());
        try {
            model.embedFont(kelm::String(path.wstring()));
            ADD_FAILURE() << "no exception";
        } catch (const kelm::Exception& error) {
            EXPECT_EQ(error.message().toUtf8(), "Could not load font file " + path.string());
        }
    }
    EXPECT_EQ(model.findResourcePage(), nullptr);
    EXPECT_TRUE(steps().empty());
    EXPECT_EQ(setuptest::memorySave(model.session().handle()), saved);
    EXPECT_TRUE(m_registrar->registered.empty());
}

TEST_F(FontEmbeddingTest, BytesFreeTypeCannotReadEmbedWithoutDescription)
{
    const std::vector<std::uint8_t> font = wholeFile(SystemFontFolder / "DejaVuSans.ttf");
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"text.ttf", std::vector<std::uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'}},
        {"header.ttf", std::vector<std::uint8_t>(font.begin(), font.begin() + 12)},
    };
    // A font table directory whose tables all point far beyond the file.
    std::vector<std::uint8_t> hostile(font.begin(), font.begin() + 512);
    // Directory entries are 16 bytes long and start at byte 12, with the table's offset 8 bytes
    // into each, so the first is at 20. Offsets are big-endian: 0x7F in the leading byte moves
    // them to 0x7F000000 or beyond.
    for (std::size_t at = 12 + 8; at + 4 <= hostile.size(); at += 16)
        hostile[at] = 0x7F;
    cases.push_back({"hostile.ttf", hostile});

    SetupModel& model = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = m_dir / c.name;
        // The stream is a temporary object, so it is flushed and closed at the end of this
        // statement, before embedFont opens the file. Binary mode keeps the bytes as they are on
        // any platform.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        const kelm::RCPtr<SetupItem> item = model.embedFont(kelm::String(path.wstring()));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(textOf(item->storageItem(), VID_COMMENT), "");
        EXPECT_EQ(OB5_getItemCount(item->storageItem(), TID_GROUP), 0);
        EXPECT_EQ(Obsidia5::getBytes(item->storageItem(), VID_DATA), c.bytes);
        EXPECT_EQ(textOf(item->storageItem(), VID_FILE_NAME), c.name);
    }
}

TEST_F(FontEmbeddingTest, OpeningCompletesOlderFontItemsWithoutAnUndoStepAndRegistersThem)
{
    const std::vector<std::uint8_t> sans = wholeFile(SystemFontFolder / "DejaVuSans.ttf");
    const std::vector<std::uint8_t> serif = wholeFile(SystemFontFolder / "DejaVuSerif-BoldItalic.ttf");
    // The function runs inside open, before the file is written, so capturing the font bytes by
    // reference is enough. Loading happens in the same call, and the checks below need no
    // loadFonts.
    SetupModel& model = open([&](OB5_Item setup) {
        const OB5_Item page = addStoredResourcePage(setup);
        addBareFontItem(page, "Sans-abcdef", sans);
        addBareFontItem(page, "Serif-abcdef", serif);
    });
    const std::string sansHash = sha1Hex(SystemFontFolder / "DejaVuSans.ttf");
    const std::string serifHash = sha1Hex(SystemFontFolder / "DejaVuSerif-BoldItalic.ttf");

    EXPECT_EQ(textOf(fontGroupItem(0), VID_FONT_HASH), sansHash);
    EXPECT_EQ(textOf(fontGroupItem(1), VID_FONT_HASH), serifHash);
    ASSERT_EQ(OB5_getItemCount(fontGroupItem(1), TID_GROUP), 1);
    const OB5_Item face = Obsidia5::childAt(fontGroupItem(1), TID_GROUP, 0);
    EXPECT_EQ(textOf(face, VID_FONT_WINDOWS_NAME), "DejaVu Serif");
    EXPECT_EQ(exactValue<std::uint32_t>(face, VID_FONT_STYLE), std::optional<std::uint32_t>(3));
    // Stored identifiers stay as they are.
    EXPECT_EQ(textOf(fontGroupItem(0), VID_FONT), "Sans-abcdef");
    EXPECT_TRUE(steps().empty());
    // The fonts are offered in the order of the items on the page, each one once.
    EXPECT_EQ(m_registrar->registered, (std::vector<std::string>{sansHash, serifHash}));
    EXPECT_EQ(model.fontData(L"Sans-abcdef", 0).size, sans.size());

    // Loading again, and embedding the same file, offer the bytes no second time.
    model.loadFonts();
    // The bytes are already there under the stored identifier Sans-abcdef. They are recognised by
    // their hash, not by the name that the file would give, so the page keeps its two items.
    model.embedFont(systemFont("DejaVuSans.ttf"));
    EXPECT_EQ(m_registrar->registered.size(), 2u);
    EXPECT_EQ(OB5_getItemCount(model.findResourcePage()->storageItem(), TID_GAUGE), 2);

    // The handles go back when the setup goes, each once.
    m_model->setUndoHandler(nullptr);
    m_model.reset();
    // Each handle must come back once, but the order is left open.
    EXPECT_THAT(m_registrar->unregistered, ::testing::UnorderedElementsAre(101u, 102u));
}

TEST_F(FontEmbeddingTest, LoadingNamesTemporaryFilesSafelyAfterStoredIdentifiers)
{
    // Stored identifiers are outside input: as file name stems they must neither leave the
    // temporary folder nor make a name too long, and every temporary file goes again. Taken
    // as they stand, the first three would name missing folders and the fourth too long a
    // name, and the write would fail.
    const std::filesystem::path base = m_dir / "base";
    const kelm::String previousBase = configuredTempBaseFolderSetting();
    setConfiguredTempBaseFolderSetting(kelm::String(base.wstring()));
    const std::vector<std::uint8_t> sans = wholeFile(SystemFontFolder / "DejaVuSans.ttf");
    const std::vector<std::string> stems = {
        "../../missing/escaped", "a/b/c", "..\\..\\back", std::string(300, 'x'), std::string("nul\0cut", 7), ""};
    const auto log = std::make_shared<testsupport::RecordedLog>();
    {
        // Records only while the setup is opened, since that is when the temporary files are
        // written.
        const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
        open([&](OB5_Item setup) {
            const OB5_Item page = addStoredResourcePage(setup);
            for (const std::string& stem : stems) {
                const OB5_Item item = addBareFontItem(page, "placeholder", sans);
                // Replaces the placeholder with the raw bytes, including the closing null. A call
                // taking a C string would stop at the null inside the fifth identifier and store
                // only its first three letters.
                OB5_setValue(item, VID_FONT, stem.data(), stem.size() + 1);
            }
        });
    }
    setConfiguredTempBaseFolderSetting(previousBase);

    for (int i = 0; i < static_cast<int>(stems.size()); ++i) {
        SCOPED_TRACE(i);
        // A face row alone does not prove that the temporary file worked, because the faces can
        // also be read from memory. The search for failed writes below closes that gap.
        EXPECT_EQ(OB5_getItemCount(fontGroupItem(i), TID_GROUP), 1);
    }
    std::vector<std::string> failedWrites;
    for (const std::string& line : log->lines)
        if (line.find("could not write temporary font file") != std::string::npos)
            failedWrites.push_back(line);
    EXPECT_TRUE(failedWrites.empty()) << ::testing::PrintToString(failedWrites);
    // Nothing is left behind, in the temporary folder or beside it.
    std::vector<std::string> left;
    // Searches the whole test folder and not just the base folder, so a file that got out through
    // one of the parent steps is found too. The setup file itself is the one file allowed.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir.path()))
        if (entry.is_regular_file() && entry.path() != m_path)
            left.push_back(entry.path().string());
    // The text after the check is only evaluated when it fails, so front is never called on an
    // empty list.
    EXPECT_TRUE(left.empty()) << left.front();
}

TEST_F(FontEmbeddingTest, WithoutATemporaryFolderTheFacesAreReadFromMemory)
{
    // A file where the private temporary folder should be leaves no temporary folder.
    const std::filesystem::path base = m_dir / "blocked";
    std::filesystem::create_directory(base);
    // With a plain file under the name of the private subfolder, no folder of that name can be
    // created or used.
    std::ofstream(base / tempSubFolderName().toStdWString()).close();
    const kelm::String previousBase = configuredTempBaseFolderSetting();
    setConfiguredTempBaseFolderSetting(kelm::String(base.wstring()));
    const std::vector<std::uint8_t> serif = wholeFile(SystemFontFolder / "DejaVuSerif-BoldItalic.ttf");
    const auto log = std::make_shared<testsupport::RecordedLog>();
    {
        const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
        open([&](OB5_Item setup) { addBareFontItem(addStoredResourcePage(setup), "Serif-abcdef", serif); });
    }
    setConfiguredTempBaseFolderSetting(previousBase);

    ASSERT_EQ(OB5_getItemCount(fontGroupItem(0), TID_GROUP), 1);
    const OB5_Item face = Obsidia5::childAt(fontGroupItem(0), TID_GROUP, 0);
    EXPECT_EQ(textOf(face, VID_FONT_WINDOWS_NAME), "DejaVu Serif");
    EXPECT_EQ(exactValue<std::uint32_t>(face, VID_FONT_STYLE), std::optional<std::uint32_t>(3));
    // The warning proves that the way without a temporary file was taken. Without this check the
    // test would also pass if the file had been written somewhere after all.
    EXPECT_TRUE(std::any_of(log->lines.begin(), log->lines.end(), [](const std::string& line) {
        return line.find("<Warning> :SetupModel: no temporary font file") != std::string::npos;
    }));
}

TEST_F(FontEmbeddingTest, AFailedRegistrationIsRememberedAndNeverGivenBack)
{
    auto failing = std::make_shared<TallyRegistrar>(true);
    // Installed on top of the fixture's registrar and before the setup is opened, so every
    // registration of this test goes to the failing one.
    ScopedRegistrar installed(failing);
    SetupModel& model = open();
    model.embedFont(systemFont("DejaVuSans.ttf"));
    model.loadFonts();
    model.loadFonts();
    EXPECT_EQ(failing->registered.size(), 1u);
    // Asking directly with the same hash gives handle 0 and, as the next line shows, does not try
    // again. The failure is remembered for as long as the model lives.
    EXPECT_EQ(model.registerFontData(sha1Hex(SystemFontFolder / "DejaVuSans.ttf"), wholeFile(SystemFontFolder / "DejaVuSans.ttf")), 0u);
    EXPECT_EQ(failing->registered.size(), 1u);
    m_model->setUndoHandler(nullptr);
    m_model.reset();
    // A handle of 0 stands for no registration, so there is nothing to give back when the model
    // goes.
    EXPECT_TRUE(failing->unregistered.empty());
}

TEST_F(FontEmbeddingTest, HandlesGoBackToTheRegistrarThatGaveThem)
{
    SetupModel& model = open();
    model.embedFont(systemFont("DejaVuSans.ttf"));
    auto later = std::make_shared<TallyRegistrar>();
    {
        ScopedRegistrar replaced(later);
        model.embedFont(systemFont("DejaVuSerif-BoldItalic.ttf"));
        m_model->setUndoHandler(nullptr);
        // The model goes while the later registrar is installed. If handles simply went to the
        // current registrar, it would receive both and the first one none.
        m_model.reset();
    }
    EXPECT_EQ(m_registrar->unregistered, std::vector<FontRegistrationHandle>{101});
    // Both registrars count from 101, so the two handles are equal numbers. The model has to
    // remember the registrar with each handle, as the number does not tell where it belongs.
    EXPECT_EQ(later->unregistered, std::vector<FontRegistrationHandle>{101});
    EXPECT_EQ(m_registrar->registered.size(), 1u);
    EXPECT_EQ(later->registered.size(), 1u);
}

TEST_F(FontEmbeddingTest, TheResourcePageIsFoundAmongStoredPagesOrMadeInItsOwnStep)
{
    SetupModel& model = open();
    const std::int32_t pages = OB5_getItemCount(model.setupItem()->storageItem(), TID_SCREEN_PAGES);
    const kelm::RCPtr<SetupItemImpl> made = model.resourcePage();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(exactValue<std::uint16_t>(made->storageItem(), VID_IDNUM), std::optional<std::uint16_t>(32767));
    EXPECT_EQ(steps(), std::vector<std::string>{"Create Screen 32767"});
    // Looked for first: made once.
    EXPECT_EQ(model.resourcePage(), made);
    EXPECT_EQ(model.findResourcePage(), made);
    EXPECT_EQ(steps().size(), 1u);
    EXPECT_EQ(OB5_getItemCount(model.setupItem()->storageItem(), TID_SCREEN_PAGES), pages + 1);

    // A stored page 32767 is the resource page; nothing is made.
    m_model->setUndoHandler(nullptr);
    m_model.reset();
    // The same history is used for the second setup, so the step from the first part has to go;
    // otherwise the empty list expected at the end would contain it.
    m_history.clearUndo();
    // Writes over the same file and replaces the model. The name marks the stored page, so a newly
    // made page could not pass for it.
    SetupModel& stored = open([](OB5_Item setup) { OB5_setUtf8(addStoredResourcePage(setup), VID_NAME, "stored"); });
    ASSERT_NE(stored.findResourcePage(), nullptr);
    EXPECT_EQ(textOf(stored.resourcePage()->storageItem(), VID_NAME), "stored");
    EXPECT_TRUE(steps().empty());
}

TEST_F(FontEmbeddingTest, TextCharactersAreTheVariableSizeTextsButDataAndDigests)
{
    auto storage = std::make_unique<ObsidiaUndoProxy>();
    const OB5_Item root = OB5_getRoot(storage->session().handle());
    const OB5_Item setup = setuptest::addChild(root, 23);
    OB5_setUtf8(setup, VID_NAME, "first");
    const OB5_Item child = setuptest::addChild(setup, TID_GAUGE);
    // Stored as UTF-16 but expected as UTF-8 below, so the collecting has to convert texts and not
    // pass on the stored bytes.
    OB5_setUtf16(child, VID_FONT, L"zw\u00f6lf \u20ac");
    // The digests are stored as ordinary texts, so they can be left out only by their value ids.
    // Their characters are never displayed and would only enlarge a font subset.
    OB5_setUtf8(child, VID_RAW_MD5, "md5-digest");
    OB5_setUtf8(child, VID_SHA_DIGEST, "sha-digest");
    const std::uint16_t kind = 10;
    OB5_setValue(child, VID_GAUGE, &kind, sizeof kind);
    // The bytes are readable letters on purpose: if data were taken for text, the word would
    // appear in the list.
    const std::vector<std::uint8_t> data = {'d', 'a', 't', 'a'};
    OB5_Location block{};
    block.kind = OB5_LOCATION_MEMORY;
    block.size = data.size();
    block.pointer = data.data();
    OB5_insertData(child, &block, 0);
    OB5_setUtf8(setuptest::addChild(child, TID_GROUP), VID_NAME, "deep");
    // A second child of the setup item, added after the first one's own child. It must come out
    // last, behind deep, which a walk level by level would get wrong.
    OB5_setUtf8(setuptest::addChild(setup, TID_GAUGE), VID_NAME, "last");
    SetupModel model(std::move(storage));

    std::vector<std::string> texts;
    model.collectTextCharacters([&](const std::string& text) { texts.push_back(text); });
    // Depth first: an item's own texts, then its children's.
    EXPECT_EQ(texts, (std::vector<std::string>{"first", "zw\xc3\xb6lf \xe2\x82\xac", "deep", "last"}));
}

TEST_F(FontEmbeddingTest, APageThatCannotBeBuiltFailsWithItsTextAndLeavesNoStep)
{
    // A store without a setup item has nowhere to put a page.
    m_model = std::make_shared<SetupModel>();
    m_model->setUndoHandler(&m_history);
    // Tries the page on its own and on the way to embedding a font. In the second case the font
    // file is fine, and the missing setup item is what makes it fail.
    for (const std::function<void()>& attempt :
         {std::function<void()>([&] { m_model->resourcePage(); }),
          std::function<void()>([&] { m_model->embedFont(systemFont("DejaVuSans.ttf")); })}) {
        try {
            attempt();
            ADD_FAILURE() << "a page was made";
        } catch (const kelm::Exception& error) {
            EXPECT_EQ(error.message().toUtf8(), "Screen::createPage: Could not build screen item.");
        }
    }
    EXPECT_EQ(m_model->findResourcePage(), nullptr);
    EXPECT_TRUE(steps().empty());
    // An exception in the middle of embedding must also end the step it had begun. If that stayed
    // open, later edits would be gathered into it and not appear as steps of their own.
    EXPECT_FALSE(m_history.isInUndoMacro());
    EXPECT_TRUE(m_registrar->registered.empty());
    // The history takes the next step as usual.
    {
        kelm::SetupUndoScope scope(*m_model, kelm::String(L"Next"));
        m_model->rootItem()->setUtf8(VID_NAME, "next");
        // Completes the step. The single row below shows both that recording works again and that
        // the failed attempts left none behind.
        scope.end();
    }
    EXPECT_EQ(steps(), std::vector<std::string>{"Next"});
}
