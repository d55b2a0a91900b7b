// Embedded fonts of a setup model: embedding and erasing as undo steps, what opening adds to
// older setups, the registration of the bytes with the system, the bytes handed to renderers,
// the resource page and the texts a font subset is made for.
#include "setup_companions.h"
#include "setup_embeddedfonts.h"
#include "setup_fontregistrar.h"
#include "setup_resourcepage.h"
#include "setup_setupfactory.h"
#include "setup_setupmodel.h"
#include "setup_tempfolder.h"
#include "test_setup_fixture.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_session.h"

#include "base/kelm_exception.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"
#include "system/kelm_fileio.h"

#include "testsupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The assertions spell out the names, styles and comment texts these two DejaVu files carry, so
// the tests need the fonts installed at exactly these paths.
const kelm::String SansPath(L"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
const kelm::String SerifBoldItalicPath(L"/usr/share/fonts/truetype/dejavu/DejaVuSerif-BoldItalic.ttf");

// ReadWholeFile fills a vector of char, while the stored blob and fontHash work on unsigned bytes.
// The range copy converts between the two, so whole vectors can be compared directly.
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
    // Keeps the size of what was offered, not the bytes. The handle is computed after the push, so
    // the first call gives 101 and the second 102, which lets a test name the exact handle it
    // expects back.
    FontRegistration registerFont(std::span<const std::uint8_t> bytes) override
    {
        registered.push_back(bytes.size());
        return {1, static_cast<FontRegistrationHandle>(registered.size() + 100)};
    }
    void unregisterFont(FontRegistrationHandle handle) override { unregistered.push_back(handle); }

    std::vector<std::size_t> registered;
    std::vector<FontRegistrationHandle> unregistered;
};

std::string utf8Of(SetupItem& item, std::uint16_t vid)
{
    std::string text;
    item.getUtf8(vid, text);
    return text;
}

// The fallback differs from the expected values, so a missing entry cannot pass for a stored 0.
std::uint32_t u32Of(SetupItem& item, std::uint16_t vid)
{
    return item.getValueOr<std::uint32_t>(vid, 0xFFFFFFFF);
}

// Starts from 0xFFFF for the same purpose as u32Of: if getValue writes nothing, the result matches
// none of the numbers expected below, zeros included.
std::uint16_t u16Of(SetupItem& item, std::uint16_t vid)
{
    std::uint16_t value = 0xFFFF;
    item.getValue(vid, &value, sizeof value);
    return value;
}

// A stored setup of display type 1 whose resource page holds one font item as older versions
// wrote it: the bytes, no hash, no face rows.
Obsidia5::Session legacyFontStore(const std::vector<std::uint8_t>& font)
{
    Obsidia5::Session session;
    // The setup item hangs directly under the root with type 23, the same shape the fixture's
    // constructor builds for a new setup.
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
    // Unlike the name-and-hash identifiers embedFont makes, this one is a free text with slashes.
    // Loading has to leave it alone, because OpeningASetupCompletesAndRegistersItsFonts still asks
    // for the font by this very text afterwards.
    OB5_setUtf16(item, VID_FONT, L"../Legacy/Font");
    EXPECT_TRUE(StorageItemValues(item).setData(static_cast<std::uint32_t>(font.size()), font.data()));
    return session;
}

// Gives each test a model with one empty setup item, an undo history and a counting registrar. The
// registrar is installed while the members are initialised, before the constructor body builds the
// model, so the registrations of that model reach the counter and not the one that was active
// before.
class EmbeddedFontsTest : public ::testing::Test
{
protected:
    EmbeddedFontsTest()
    {
        auto storage = std::make_unique<ObsidiaUndoProxy>();
        setuptest::addChild(OB5_getRoot(storage->session().handle()), 23);
        m_model = std::make_unique<SetupModel>(std::move(storage));
        m_model->setUndoHandler(&m_history);
    }
    // Some tests drop the model themselves to watch the handles come back, hence the null check.
    // The history is detached before the model goes, and the former registrar is put back last,
    // because the installed registrar outlives a single test.
    ~EmbeddedFontsTest() override
    {
        if (m_model)
            m_model->setUndoHandler(nullptr);
        m_model.reset();
        setFontRegistrar(m_savedRegistrar);
    }

    // The undo position counts the steps that are done, so the latest one sits at the position
    // minus one. Call it after at least one step was recorded: at position 0 there is no step to
    // look at.
    std::string lastStepText() const
    {
        const kelm::Command* step = m_history.entryCommand(m_history.undoPosition() - 1);
        return step ? step->text().toUtf8() : std::string();
    }
    kelm::String pathIn(const std::string& name) const { return kelm::String((m_dir / name).wstring()); }
    kelm::String writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        const kelm::String path = pathIn(name);
        EXPECT_TRUE(kelm::WriteWholeFile(path, reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return path;
    }

    std::shared_ptr<CountingRegistrar> m_registrar = std::make_shared<CountingRegistrar>();
    // setFontRegistrar installs the new registrar and returns the former one. This member must
    // stay below m_registrar, since members are initialised in the order of their declaration and
    // m_registrar would otherwise be passed on before it exists.
    std::shared_ptr<FontRegistrar> m_savedRegistrar = setFontRegistrar(m_registrar);
    testsupport::TempDir m_dir;
    kelm::CommandHistory m_history;
    std::unique_ptr<SetupModel> m_model;
};

} // namespace

// Follows one embedding through all it leaves behind: the page, the item with its values, the face
// row, the undo step and the registration. It then embeds the same content again and finally
// undoes the first step.
TEST_F(EmbeddedFontsTest, EmbeddingAFontMakesTheResourcePageAndOneItemInOneStep)
{
    ASSERT_EQ(m_model->findResourcePage(), nullptr);
    const std::vector<std::uint8_t> bytes = fileBytes(SansPath);
    const kelm::RCPtr<SetupItem> item = m_model->embedFont(SansPath);
    ASSERT_TRUE(item);

    const kelm::RCPtr<SetupItemImpl> page = m_model->findResourcePage();
    ASSERT_TRUE(page);
    EXPECT_EQ(u16Of(*page, VID_IDNUM), ResourcePageNumber);
    ASSERT_EQ(page->childCount(TID_GAUGE), 1);
    EXPECT_EQ(page->childAt(TID_GAUGE, 0), item);

    const std::string hash = fontHash(bytes);
    const kelm::String identifier = item->getString(VID_FONT);
    // The identifier is built from the file name without its extension and from the hash.
    // "DejaVuSans-" takes 11 of the 17 characters, which leaves 6 after the dash.
    EXPECT_EQ(identifier, fontIdentifier(SansPath, hash));
    EXPECT_TRUE(identifier.startsWith(L"DejaVuSans-"));
    EXPECT_EQ(identifier.size(), 17u);
    // The literal pins the number that ends up in stored setups. Comparing with the named constant
    // would let a changed constant go unnoticed.
    EXPECT_EQ(u16Of(*item, VID_GAUGE), 10);
    EXPECT_EQ(utf8Of(*item, VID_FONT_HASH), hash);
    EXPECT_EQ(item->getString(VID_FILE_NAME), L"DejaVuSans.ttf");
    std::vector<std::uint8_t> stored;
    ASSERT_TRUE(item->getDataBlob(stored));
    EXPECT_EQ(stored, bytes);
    EXPECT_TRUE(item->getString(VID_COMMENT).startsWith(L"Font: DejaVu Sans\nCopyright: "))
        << item->getString(VID_COMMENT).toUtf8();
    EXPECT_TRUE(item->getString(VID_COMMENT).toUtf8().find("\nTrademark: ") != std::string::npos);

    ASSERT_EQ(item->childCount(TID_GROUP), 1);
    const kelm::RCPtr<SetupItem> face = item->childAt(TID_GROUP, 0);
    EXPECT_EQ(utf8Of(*face, VID_NAME), "DejaVu Sans Book");
    EXPECT_EQ(utf8Of(*face, VID_FONT_FAMILY), "DejaVu Sans");
    EXPECT_EQ(utf8Of(*face, VID_FONT_STYLE_NAME), "Book");
    // These zeros have to be written out as values. An entry that is left away would show up as
    // the helpers' all-ones fallback.
    EXPECT_EQ(u16Of(*face, VID_FONT_FACE_INDEX), 0);
    EXPECT_EQ(u16Of(*face, VID_FONT_VARIATION_INDEX), 0);
    EXPECT_EQ(u32Of(*face, VID_FONT_FREETYPE_FACE_INDEX), 0u);
    EXPECT_EQ(u32Of(*face, VID_FONT_STYLE), 0u);
    EXPECT_EQ(face->getString(VID_FONT_WINDOWS_NAME), L"DejaVu Sans");

    // The page, the item, its values and the face row were all made by one call, and together they
    // count as one step.
    EXPECT_EQ(m_history.undoPosition(), 1u);
    EXPECT_EQ(lastStepText(), "Embed Font \"" + identifier.toUtf8() + "\"");
    EXPECT_EQ(m_registrar->registered, std::vector<std::size_t>{bytes.size()});

    // The same bytes under another name: the same item, nothing recorded or registered.
    const kelm::String copy = writeFile("Renamed.otf", bytes);
    // Identity goes by content: the other file name and extension change nothing, since equal
    // bytes give an equal hash. The first item is returned with its own name and identifier.
    EXPECT_EQ(m_model->embedFont(copy), item);
    EXPECT_EQ(page->childCount(TID_GAUGE), 1);
    EXPECT_EQ(m_history.undoPosition(), 1u);
    EXPECT_EQ(m_registrar->registered.size(), 1u);

    // One undo takes the page with it.
    m_history.undo();
    EXPECT_EQ(m_model->findResourcePage(), nullptr);
}

// The full name includes the style, while the Windows name is the bare family. Bold and italic
// travel in the style bits instead: both are set here, giving 3, where the upright Sans face of
// the test above has 0.
TEST_F(EmbeddedFontsTest, ABoldItalicFaceTakesItsFamilyAsSystemNameAndStyleBits)
{
    const kelm::RCPtr<SetupItem> item = m_model->embedFont(SerifBoldItalicPath);
    ASSERT_EQ(item->childCount(TID_GROUP), 1);
    const kelm::RCPtr<SetupItem> face = item->childAt(TID_GROUP, 0);
    EXPECT_EQ(utf8Of(*face, VID_NAME), "DejaVu Serif Bold Italic");
    EXPECT_EQ(face->getString(VID_FONT_WINDOWS_NAME), L"DejaVu Serif");
    EXPECT_EQ(u32Of(*face, VID_FONT_STYLE), 3u);
    EXPECT_TRUE(item->getString(VID_COMMENT).startsWith(L"Font: DejaVu Serif Bold Italic\n"));
}

// fontData looks a font up by identifier and style. The test covers a hit, two kinds of miss and a
// stored size of the wrong width.
TEST_F(EmbeddedFontsTest, FontDataGivesTheBytesOfTheEmbeddedFace)
{
    const std::vector<std::uint8_t> bytes = fileBytes(SansPath);
    const kelm::RCPtr<SetupItem> item = m_model->embedFont(SansPath);
    const kelm::String identifier = item->getString(VID_FONT);

    const FontData data = m_model->fontData(identifier, 0);
    ASSERT_NE(data.data, nullptr);
    EXPECT_EQ(data.size, bytes.size());
    EXPECT_EQ(data.faceIndex, 0);
    EXPECT_EQ(std::vector<std::uint8_t>(data.data, data.data + data.size), bytes);

    // The first pair misses by name. The second has the right name but asks for style 1, for which
    // the item has no face. Both must give the same empty answer, with a null pointer and zeros.
    for (const auto& [name, style] : std::vector<std::pair<kelm::String, int>>{{L"Unknown", 0}, {identifier, 1}}) {
        const FontData none = m_model->fontData(name, style);
        EXPECT_EQ(none.data, nullptr) << name.toUtf8() << style;
        EXPECT_EQ(none.size, 0u);
        EXPECT_EQ(none.faceIndex, 0);
    }

    // A size that is not stored as 4 bytes gives no size.
    const std::uint16_t narrow = static_cast<std::uint16_t>(bytes.size());
    kelm::SetupUndoScope scope(*m_model, kelm::String(L"Narrow size"));
    // Replaces the size by a value of 2 bytes. The identifier and style still match, but the
    // lookup must not widen the short value or read past it, so the size comes back as 0.
    ASSERT_TRUE(item->setValue(VID_DATA_SIZE, &narrow, sizeof narrow));
    scope.end();
    EXPECT_EQ(m_model->fontData(identifier, 0).size, 0u);
}

// The two fonts share one page, so the test can tell that erasing one leaves both the other item
// and the page in place.
TEST_F(EmbeddedFontsTest, ErasingRemovesTheFirstItemOfTheIdentifierInOneStep)
{
    const kelm::String sans = m_model->embedFont(SansPath)->getString(VID_FONT);
    const kelm::String serif = m_model->embedFont(SerifBoldItalicPath)->getString(VID_FONT);
    const kelm::RCPtr<SetupItemImpl> page = m_model->findResourcePage();
    const std::uint32_t before = m_history.undoPosition();

    m_model->eraseFont(sans);
    EXPECT_EQ(m_history.undoPosition(), before + 1);
    EXPECT_EQ(lastStepText(), "Erase Font \"" + sans.toUtf8() + "\"");
    ASSERT_EQ(page->childCount(TID_GAUGE), 1);
    EXPECT_EQ(page->childAt(TID_GAUGE, 0)->getString(VID_FONT), serif);
    // The registration stays while the setup lives.
    EXPECT_TRUE(m_registrar->unregistered.empty());

    // An identifier of no item, and one that differs in case, record nothing.
    m_model->eraseFont(sans);
    // After the first erase the identifier of the Sans font matches nothing any more, and the
    // lower-case form of the other one fails because identifiers are compared exactly. Neither
    // call may leave an empty undo step behind.
    m_model->eraseFont(serif.toLower());
    EXPECT_EQ(m_history.undoPosition(), before + 1);
    EXPECT_EQ(page->childCount(TID_GAUGE), 1);
}

TEST_F(EmbeddedFontsTest, BadFilesFailOrEmbedWithoutDescription)
{
    // Nothing to read: refused, and nothing written.
    for (const kelm::String& path : {writeFile("empty.ttf", {}), pathIn("missing.ttf")}) {
        // embedFont reports the failure by throwing, and an empty file is treated like a missing
        // one. ADD_FAILURE does not leave the test, so the second path is tried even if the first
        // was embedded.
        try {
            m_model->embedFont(path);
            ADD_FAILURE() << "embedded " << path.toUtf8();
        } catch (const kelm::Exception& e) {
            EXPECT_EQ(e.message(), L"Could not load font file " + path);
        }
    }
    EXPECT_EQ(m_model->findResourcePage(), nullptr);
    // The refusal must come before the page is made and before a step is opened, otherwise a
    // failed call would leave an empty resource page or an empty step in the history.
    EXPECT_EQ(m_history.undoPosition(), 0u);

    // Bytes FreeType cannot read embed with an empty comment and no faces; hostile bytes
    // (a mangled font, a cut one, noise) never bring it down.
    std::vector<std::uint8_t> mangled = fileBytes(SansPath);
    // The fixed seed yields the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    // Leaves the first 12 bytes, the header of a TrueType file, intact so that the reader accepts
    // the start and goes on into the damaged tables. Steps of 7 from 12 up to 2000 overwrite 284
    // bytes.
    for (std::size_t at = 12; at < 2000; at += 7)
        mangled[at] = static_cast<std::uint8_t>(random());
    std::vector<std::uint8_t> cut = fileBytes(SansPath);
    // The beginning stays valid, but two thirds of the data it refers to are gone.
    cut.resize(cut.size() / 3);
    std::vector<std::uint8_t> noise(4096);
    for (std::uint8_t& byte : noise)
        byte = static_cast<std::uint8_t>(random());
    const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o', '\n'};
    for (const auto& [name, bytes] : std::map<std::string, std::vector<std::uint8_t>>{
             {"text.ttf", text}, {"mangled.ttf", mangled}, {"cut.ttf", cut}, {"noise.ttf", noise}}) {
        const kelm::RCPtr<SetupItem> item = m_model->embedFont(writeFile(name, bytes));
        ASSERT_TRUE(item) << name;
        std::vector<std::uint8_t> stored;
        // Whatever FreeType makes of the content, the bytes are stored unchanged.
        EXPECT_TRUE(item->getDataBlob(stored) && stored == bytes) << name;
        // Plain text is surely no font, so its empty description can be asserted. The damaged
        // fonts may still be readable in part, and the test leaves their description open.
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
    // The older store is copied below the root of a fresh proxy, and the fixture's model is
    // replaced by one over that copy. The history is detached from the old model first and then
    // attached to the new one, still without a step.
    OB5_copyItem(OB5_getRoot(store.handle()), OB5_getRoot(storage->session().handle()));
    m_model->setUndoHandler(nullptr);
    m_model = std::make_unique<SetupModel>(std::move(storage));
    m_model->setUndoHandler(&m_history);

    // The faces are read through a temporary file, which goes again.
    testsupport::TempDir temp;
    const kelm::String savedBase = configuredTempBaseFolderSetting();
    // Points the temporary files at a folder of this test's own, so that a file left behind can be
    // found. The setting is shared, so it is put back right after the call and before an assertion
    // can end the test.
    setConfiguredTempBaseFolderSetting(kelm::String(temp.path().wstring()));
    m_model->loadFonts();
    setConfiguredTempBaseFolderSetting(savedBase);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.path()))
        EXPECT_FALSE(entry.is_regular_file()) << entry.path();
    const kelm::RCPtr<SetupItem> item = m_model->findResourcePage()->childAt(TID_GAUGE, 0);
    EXPECT_EQ(utf8Of(*item, VID_FONT_HASH), fontHash(bytes));
    ASSERT_EQ(item->childCount(TID_GROUP), 1);
    EXPECT_EQ(utf8Of(*item->childAt(TID_GROUP, 0), VID_NAME), "DejaVu Sans Book");
    // The hash and the face rows were added as one step, and the undo below takes both away again.
    EXPECT_EQ(m_history.undoPosition(), 1u);
    m_history.undo();
    EXPECT_FALSE(item->hasValue(VID_FONT_HASH));
    EXPECT_EQ(item->childCount(TID_GROUP), 0);
    // Brings the hash and the face row back. Without this the next loadFonts would meet an
    // incomplete item and record another step.
    m_history.redo();

    // Complete items record nothing; the bytes were offered once, however often they come.
    m_model->loadFonts();
    EXPECT_EQ(m_history.undoPosition(), 1u);
    const kelm::String copy = writeFile("copy.ttf", bytes);
    m_model->embedFont(copy);
    EXPECT_EQ(m_registrar->registered.size(), 1u);

    m_model->setUndoHandler(nullptr);
    m_model.reset();
    // The single registration, handle 101, is held by the model and given back when the model is
    // destroyed.
    EXPECT_EQ(m_registrar->unregistered, std::vector<FontRegistrationHandle>{101});
}

// Covers the same completion through openSetupModel, with no call to loadFonts from here. The
// inner block ends the life of the opened model, so the registration can be seen to end with it.
TEST_F(EmbeddedFontsTest, OpeningASetupCompletesAndRegistersItsFonts)
{
    const std::vector<std::uint8_t> bytes = fileBytes(SansPath);
    const auto path = m_dir / "older.px76.ksm";
    ASSERT_EQ(legacyFontStore(bytes).saveToFile(path.wstring()), OB5_OK);
    {
        std::shared_ptr<SetupModel> opened = openSetupModel(kelm::String(path.wstring()));
        const kelm::RCPtr<SetupItem> item = opened->findResourcePage()->childAt(TID_GAUGE, 0);
        EXPECT_EQ(utf8Of(*item, VID_FONT_HASH), fontHash(bytes));
        EXPECT_EQ(item->childCount(TID_GROUP), 1);
        EXPECT_EQ(m_registrar->registered.size(), 1u);
        // Same answer as the item it found.
        EXPECT_EQ(opened->fontData(L"../Legacy/Font", 0).size, bytes.size());
    }
    EXPECT_EQ(m_registrar->unregistered.size(), 1u);
}

TEST_F(EmbeddedFontsTest, TheDefaultRegistrarGetsEveryHandleBackWhenTheSetupGoes)
{
    const auto recording = std::make_shared<RecordingFontRegistrar>();
    setFontRegistrar(recording);
    m_model->embedFont(SansPath);
    m_model->embedFont(SerifBoldItalicPath);
    m_model->embedFont(writeFile("junk.ttf", {'j', 'u', 'n', 'k'}));
    // The junk file is offered like the two fonts but gets no registration, hence three calls and
    // two live entries.
    EXPECT_EQ(recording->registerCalls(), 3u);
    EXPECT_EQ(recording->liveRegistrations().size(), 2u);
    // A registrar installed meanwhile does not get handles it never gave.
    setFontRegistrar(m_registrar);
    m_model->setUndoHandler(nullptr);
    m_model.reset();
    EXPECT_TRUE(recording->liveRegistrations().empty());
    EXPECT_TRUE(m_registrar->unregistered.empty());
}

// Asking for the page creates it as screen 32767 with its own undo step. Asking again returns the
// same page and records nothing.
TEST_F(EmbeddedFontsTest, TheResourcePageIsMadeOnceAndThroughTheScreen)
{
    const kelm::RCPtr<SetupItemImpl> page = m_model->resourcePage();
    ASSERT_TRUE(page);
    EXPECT_EQ(lastStepText(), "Create Screen 32767");
    EXPECT_EQ(m_model->resourcePage(), page);
    EXPECT_EQ(m_history.undoPosition(), 1u);
    // The resource page gets no default content.
    EXPECT_EQ(page->childCount(TID_GAUGE), 0);

    // A setup without a setup item can build no page.
    SetupModel empty;
    try {
        createScreenPage(empty, 1);
        ADD_FAILURE() << "a page was made";
    } catch (const kelm::Exception& e) {
        EXPECT_EQ(e.message(), L"Screen::createPage: Could not build screen item.");
    }
}

namespace {

// A screen that knows no pages: loading does nothing and page() answers null. It notes the number
// of each page it is asked to make and leaves the making to the base class. The vector belongs to
// the test and must outlive the screen.
class PageMakingScreen final : public SetupScreen
{
public:
    explicit PageMakingScreen(std::vector<int>& made) : m_made(made) {}
    void loadPages() override {}
    kelm::RCPtr<SetupItemImpl> page(int) const override { return nullptr; }
    kelm::RCPtr<SetupItemImpl> createPage(SetupModel& setup, int number) override
    {
        m_made.push_back(number);
        return SetupScreen::createPage(setup, number);
    }

private:
    std::vector<int>& m_made;
};

} // namespace

TEST_F(EmbeddedFontsTest, AScreenMakesTheResourcePageAndStoredPagesAreFoundWithoutIt)
{
    // The factories are shared, so a copy is kept and put back as soon as the model exists. This
    // works because newSetupModel already creates the screen; a model that made its screen later
    // would get the usual one, and the list would stay empty.
    const SetupCompanionFactories saved = setupCompanionFactories();
    std::vector<int> made;
    setupCompanionFactories().screen = [&made](SetupModel&) { return std::make_unique<PageMakingScreen>(made); };
    std::shared_ptr<SetupModel> model = newSetupModel(1);
    setupCompanionFactories() = saved;

    EXPECT_EQ(model->findResourcePage(), nullptr);
    const kelm::RCPtr<SetupItemImpl> page = model->resourcePage();
    EXPECT_EQ(made, std::vector<int>{32767});
    // The screen does not list it, yet it is found among the stored pages.
    EXPECT_EQ(model->findResourcePage(), page);
    EXPECT_EQ(model->resourcePage(), page);
    // The second request was answered from the stored pages. A model that trusted the screen's
    // null would have made the page twice.
    EXPECT_EQ(made.size(), 1u);
}

// Places one text on the setup item and one on a child, stored as UTF-8 and UTF-16, next to values
// that must be left out. Both texts arrive as UTF-8, and the matcher ignores their order but fails
// on anything extra.
TEST_F(EmbeddedFontsTest, TextCharactersAreEveryTextButDataAndDigests)
{
    const kelm::RCPtr<SetupItemImpl> setup = m_model->setupItem();
    kelm::SetupUndoScope scope(*m_model, kelm::String(L"Texts"));
    setup->setUtf8(VID_NAME, "Ölß");
    const kelm::RCPtr<SetupItemImpl> child = setup->appendChild(TID_GAUGE);
    child->setUtf16(VID_COMMENT, L"Комментарий");
    child->setData(3, "xyz");
    child->setRawString(VID_RAW_MD5, "md5md5");
    child->setRawString(VID_SHA_DIGEST, "shasha");
    // Both bytes of this number are ASCII letters, so a collector that judged by content and not
    // by the kind of value would take it for text.
    const std::uint16_t number = 0x4142;
    child->setValue(VID_IDNUM, &number, sizeof number);
    scope.end();

    std::vector<std::string> texts;
    m_model->collectTextCharacters([&texts](const std::string& text) { texts.push_back(text); });
    EXPECT_THAT(texts, ::testing::UnorderedElementsAre("Ölß", "Комментарий"));
}
