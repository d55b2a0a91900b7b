// A setup read over a bare storage session: which item is the setup, its display definition,
// and embedded font files answered exactly as a setup model answers them.
#include "model/setup_obsidiasetup.h"

#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "support/test_setupfixture.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_session.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using setuptest::addChild;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The number is held in 16 bits because its address and sizeof go straight into OB5_setValue, so
// the type of the constant decides how many bytes are stored.
constexpr std::uint16_t ResourcePageNumber = 32767;

// Stores the display type in two bytes, the width at which the display definition reads it. A
// failed store is recorded by EXPECT and the item still returned, since ASSERT does not compile in
// a function that returns a value.
OB5_Item setupItemOf(OB5_Item root, std::uint16_t typeId, std::uint16_t displayType)
{
    OB5_Item item = addChild(root, typeId);
    EXPECT_EQ(OB5_setValue(item, VID_DISPLAY_TYPE, &displayType, sizeof displayType), OB5_OK);
    return item;
}

// Copies the bytes so that fonts compare by content; a null pointer gives an empty vector.
// FontData only points at its bytes, so whatever owns them must still be alive at the call.
Bytes bytesOf(const FontData& font)
{
    return font.data ? Bytes(font.data, font.data + font.size) : Bytes();
}

// A font item on the resource page as embedding leaves it: the file's bytes as data block and
// one face row per style index, each with its FreeType face index.
OB5_Item embedByHand(OB5_Item page, const char* identifier, const Bytes& file, const std::vector<std::int32_t>& faces)
{
    OB5_Item font = addChild(page, TID_GAUGE);
    EXPECT_EQ(OB5_setUtf8(font, VID_FONT, identifier), OB5_OK);
    // The location carries a pointer and a size, not the bytes, so the caller's vector has to live
    // until the insert is done.
    OB5_Location block{};
    block.kind = OB5_LOCATION_MEMORY;
    block.size = file.size();
    block.pointer = file.data();
    EXPECT_EQ(OB5_insertData(font, &block, 0), OB5_OK);
    // The order of the rows gives the style index: faces {0, 2} make style 0 use face 0 and style
    // 1 use face 2, and style 2 has no row.
    for (const std::int32_t faceIndex : faces) {
        OB5_Item row = addChild(font, TID_GROUP);
        EXPECT_EQ(OB5_setValue(row, VID_FONT_FREETYPE_FACE_INDEX, &faceIndex, sizeof faceIndex), OB5_OK);
    }
    return font;
}

} // namespace

// The order in which the items were added must not matter: type 23 wins over TID_SCREEN_PAGES,
// which wins over TID_SETUP. Where live rivals meet, the winner is added last, so a lookup that
// took the first item added would fail.
TEST(ObsidiaSetupTest, TheSetupItemIsTheFirstLiveOneOfTheSetupTypeIds)
{
    const struct
    {
        const char* name;
        std::function<void(OB5_Item root)> build;
        std::uint16_t setupType; // 0: no setup item
        // Rival items store different display types, so this number also tells which item the
        // definition was read from, such as 3 on TID_SETUP against 1 on the screen pages item.
        std::uint16_t displayType;
    } cases[] = {
        {"screen pages before TID_SETUP",
         [](OB5_Item root) {
             setupItemOf(root, TID_SETUP, 3);
             setupItemOf(root, TID_SCREEN_PAGES, 1);
         },
         TID_SCREEN_PAGES, 1},
        {"TID_SETUP once the screen pages item is gone",
         [](OB5_Item root) {
             OB5_Item pages = setupItemOf(root, TID_SCREEN_PAGES, 1);
             setupItemOf(root, TID_SETUP, 3);
             // Deleted only after both items exist, so the search has to pass over an item that is
             // gone and go on to the next type id.
             EXPECT_EQ(OB5_deleteItem(pages), OB5_OK);
         },
         TID_SETUP, 3},
        {"type 23 before all",
         [](OB5_Item root) {
             setupItemOf(root, TID_SETUP, 3);
             setupItemOf(root, TID_SCREEN_PAGES, 1);
             setupItemOf(root, 23, 2);
         },
         23, 2},
        {"only other items", [](OB5_Item root) { setupItemOf(root, TID_GAUGE, 1); }, 0, 0},
        {"TID_SETUP alone", [](OB5_Item root) { setupItemOf(root, TID_SETUP, 3); }, TID_SETUP, 3},
        {"every setup item gone",
         [](OB5_Item root) {
             // 23 is given the type of the two constants, because a braced list of mixed types
             // cannot be deduced for the loop.
             for (std::uint16_t tid : {std::uint16_t{23}, TID_SCREEN_PAGES, TID_SETUP})
                 EXPECT_EQ(OB5_deleteItem(setupItemOf(root, tid, 1)), OB5_OK);
         },
         0, 0},
        {"empty root", [](OB5_Item) {}, 0, 0},
    };
    // The answer expected without a setup item is taken from a default definition, so these checks
    // follow the class if its default size changes.
    const DisplayDefinition defaults;
    for (const auto& c : cases) {
        Obsidia5::Session session;
        c.build(OB5_getRoot(session.handle()));
        const ObsidiaSetup setup(session);
        // Without a setup item this relies on getTid giving 0 for a null item. The null check
        // below then tells a missing item from one whose type id is 0.
        EXPECT_EQ(Obsidia5::getTid(setup.setupItem()), c.setupType) << c.name;
        EXPECT_EQ(setup.displayDefinition().displayTypeId, c.displayType) << c.name;
        if (c.setupType == 0) {
            EXPECT_EQ(setup.setupItem(), nullptr) << c.name;
            EXPECT_EQ(setup.displayDefinition().width, defaults.width) << c.name;
            EXPECT_EQ(setup.displayDefinition().height, defaults.height) << c.name;
            const FontData none = setup.fontData(L"Any-abcdef", 0);
            EXPECT_TRUE(none.data == nullptr && none.size == 0 && none.faceIndex == 0) << c.name;
        }
    }
}

// Width and height are compared besides the type id, because the id could be right while the
// dimensions were never set for it.
TEST(ObsidiaSetupTest, TheDisplayDefinitionIsThatOfATwoByteDisplayType)
{
    DisplayDefinition type3;
    type3.setDisplayType(3);
    // Guards the comparisons below: if type 3 were as wide as the default, the width check could
    // not tell the two definitions apart.
    ASSERT_NE(type3.width, DisplayDefinition().width);

    const struct
    {
        const char* name;
        // The low byte comes first, so {3, 0} is 3. The single byte {3} is too short to be read as
        // a display type and gives 0, the same as no value.
        Bytes stored; // none: no value
        std::uint16_t displayType;
    } cases[] = {
        {"two bytes", {3, 0}, 3},
        // Two bytes are read: a wider value gives its first two.
        {"four bytes", {3, 0, 0, 0}, 3},
        {"one byte", {3}, 0},
        {"no value", {}, 0},
    };
    for (const auto& c : cases) {
        Obsidia5::Session session;
        OB5_Item item = addChild(OB5_getRoot(session.handle()), 23);
        // An empty vector leaves the value out altogether, which is a different case from storing
        // one of zero length.
        if (!c.stored.empty()) {
            ASSERT_EQ(OB5_setValue(item, VID_DISPLAY_TYPE, c.stored.data(), c.stored.size()), OB5_OK) << c.name;
        }
        const ObsidiaSetup setup(session);
        EXPECT_EQ(setup.displayDefinition().displayTypeId, c.displayType) << c.name;
        // One branch is a named object and the other a temporary, so the conditional yields a
        // temporary copy; the const reference keeps it alive to the end of the loop body.
        const DisplayDefinition& expected = c.displayType == 3 ? type3 : DisplayDefinition();
        EXPECT_EQ(setup.displayDefinition().width, expected.width) << c.name;
        EXPECT_EQ(setup.displayDefinition().height, expected.height) << c.name;
    }
}

// The session is made inside a lambda and passed on as a temporary. Once the setup is constructed
// no Session object is left in the test, so the item and the font bytes can be read only if the
// setup itself holds the storage.
TEST(ObsidiaSetupTest, ItKeepsTheSessionAliveAfterItsGiverLetsGo)
{
    const Bytes file = {1, 2, 3, 4, 5};
    const ObsidiaSetup setup([&] {
        Obsidia5::Session session;
        OB5_Item item = setupItemOf(OB5_getRoot(session.handle()), 23, 1);
        OB5_Item page = addChild(item, TID_SCREEN_PAGES);
        EXPECT_EQ(OB5_setValue(page, VID_IDNUM, &ResourcePageNumber, sizeof ResourcePageNumber), OB5_OK);
        embedByHand(page, "Kept-abcdef", file, {0});
        return session;
    }());
    ASSERT_NE(setup.setupItem(), nullptr);
    EXPECT_FALSE(OB5_isItemDetached(setup.setupItem()));
    EXPECT_EQ(bytesOf(setup.fontData(L"Kept-abcdef", 0)), file);
}

// One saved file is opened twice, through openPreview and as a bare session. The bare answers are
// checked against written-down values first and the model's against them afterwards, so a mistake
// common to both readers would still show.
TEST(ObsidiaSetupTest, FontDataIsTheSetupModelsForTheSameSavedSetup)
{
    // These few bytes are no complete font, and the lookup is expected to hand them out as they
    // are. The zero byte inside would cut them short if they were handled as text.
    const Bytes sans = {'O', 'T', 'T', 'O', 0, 1, 2, 3, 0xFF, 0x80};
    const Bytes collection = {'t', 't', 'c', 'f', 9, 8, 7};
    testsupport::TempDir dir;
    const auto path = dir / "fonts.px76.ksm";
    {
        // The inner scope ends the writing session before the file is opened again below.
        Obsidia5::Session session;
        OB5_Item setup = setupItemOf(OB5_getRoot(session.handle()), 23, 1);
        const std::int32_t compatibility = 1;
        ASSERT_EQ(OB5_setValue(setup, VID_COMPATIBILITY_VERSION, &compatibility, sizeof compatibility), OB5_OK);
        // An ordinary page comes first, so the resource page is found by its number.
        OB5_Item first = addChild(setup, TID_SCREEN_PAGES);
        const std::uint16_t one = 1;
        ASSERT_EQ(OB5_setValue(first, VID_IDNUM, &one, sizeof one), OB5_OK);
        // A decoy with the same identifier: a lookup that searched the pages in order would answer
        // style 0 with the collection bytes and face 5 instead of the sans bytes and face 0.
        embedByHand(first, "Sans-abcdef", collection, {5});
        OB5_Item page = addChild(setup, TID_SCREEN_PAGES);
        ASSERT_EQ(OB5_setValue(page, VID_IDNUM, &ResourcePageNumber, sizeof ResourcePageNumber), OB5_OK);
        embedByHand(page, "Sans-abcdef", sans, {0, 2});
        OB5_Item damaged = embedByHand(page, "Short-ghijkl", collection, {1});
        // The number stored is the right one, 7, but in two bytes. The empty answer expected below
        // therefore comes from the width of the value alone.
        const std::uint16_t narrowSize = static_cast<std::uint16_t>(collection.size());
        ASSERT_EQ(OB5_setValue(damaged, VID_DATA_SIZE, &narrowSize, sizeof narrowSize), OB5_OK);
        ASSERT_EQ(session.saveToFile(path.wstring()), OB5_OK);
    }

    const auto model = openPreview(kelm::String(path.wstring()));
    Obsidia5::Session session;
    Obsidia5::StorageLocation location{};
    location.kind = OB5_LOCATION_FILE;
    // The location keeps only a pointer to the text, so the string needs a name; the temporary
    // from path.wstring() would be gone before open reads it.
    const std::wstring widePath = path.wstring();
    location.pointer = widePath.c_str();
    ASSERT_EQ(session.open(location), OB5_OK);
    const ObsidiaSetup bare(session);
    EXPECT_EQ(bare.displayDefinition().displayTypeId, model->displayDefinition().displayTypeId);

    const struct
    {
        const wchar_t* font;
        std::int32_t style;
        Bytes bytes;
        // The face index is found apart from the bytes: the font with the narrow size gives no
        // bytes but still face 1, while an unknown font or style gives 0.
        std::int32_t faceIndex;
    } cases[] = {
        {L"Sans-abcdef", 0, sans, 0},
        {L"Sans-abcdef", 1, sans, 2},
        {L"Sans-abcdef", 2, {}, 0},   // no face row of that style
        {L"Unknown-abcdef", 0, {}, 0},
        {L"Short-ghijkl", 0, {}, 1},  // a size not stored as 4 bytes counts no bytes
    };
    for (const auto& c : cases) {
        const std::string name = kelm::String(c.font).toUtf8() + " style " + std::to_string(c.style);
        const FontData fromModel = model->fontData(c.font, c.style);
        const FontData fromBare = bare.fontData(c.font, c.style);
        EXPECT_EQ(bytesOf(fromBare), c.bytes) << name;
        EXPECT_EQ(fromBare.faceIndex, c.faceIndex) << name;
        EXPECT_EQ(bytesOf(fromModel), bytesOf(fromBare)) << name;
        EXPECT_EQ(fromModel.size, fromBare.size) << name;
        EXPECT_EQ(fromModel.faceIndex, fromBare.faceIndex) << name;
        // bytesOf turns a null pointer and a block of no bytes into the same empty vector, so
        // whether the pointers are null is compared separately.
        EXPECT_EQ(fromModel.data == nullptr, fromBare.data == nullptr) << name;
    }
}

// ---- a bare stored setup read as the setup model reads it ----

namespace {

// The test below embeds two files from this folder, so it needs the DejaVu fonts installed there.
const std::filesystem::path BareFontFolder = "/usr/share/fonts/truetype/dejavu";

Obsidia5::Session sessionFromBytes(const std::vector<std::uint8_t>& bytes)
{
    Obsidia5::Session session;
    OB5_Location location{};
    location.kind = OB5_LOCATION_MEMORY;
    location.size = bytes.size();
    location.pointer = bytes.data();
    EXPECT_EQ(session.open(location), OB5_OK);
    return session;
}

// All three fields count: an answer without bytes that still carries a face index is not empty.
bool isEmpty(const FontData& font)
{
    return font.data == nullptr && font.size == 0 && font.faceIndex == 0;
}

} // namespace

// The fonts are stored by the model's own embedFont here, not by hand, and the bare reader gets a
// copy of the store through memorySave. It is thus compared on what embedding really writes,
// without sharing storage with the model.
TEST(ObsidiaSetupTest, FontDataOfASavedSetupIsTheModels)
{
    testsupport::TempDir dir;
    const std::filesystem::path path = dir / "bare.px76.ksm";
    {
        Obsidia5::Session session;
        const OB5_Item setup = setuptest::addChild(OB5_getRoot(session.handle()), 23);
        const std::uint16_t displayType = 1;
        const std::int32_t compatibility = 1;
        OB5_setValue(setup, VID_DISPLAY_TYPE, &displayType, sizeof displayType);
        OB5_setValue(setup, VID_COMPATIBILITY_VERSION, &compatibility, sizeof compatibility);
        ASSERT_EQ(session.saveToFile(path.wstring()), OB5_OK);
    }
    const std::shared_ptr<SetupModel> model = openSetupModel(kelm::String(path.wstring()));
    std::vector<kelm::String> names;
    for (const char* file : {"DejaVuSans.ttf", "DejaVuSerif-BoldItalic.ttf"}) {
        const kelm::RCPtr<SetupItem> font = model->embedFont(kelm::String((BareFontFolder / file).wstring()));
        // The lookups below need the exact identifier the font was stored under, so it is read
        // back from the item.
        names.push_back(Obsidia5::getUtf8String(font->storageItem(), VID_FONT));
    }
    // A second face row on the serif font, as a file of two faces has.
    const OB5_Item serif = Obsidia5::childAt(model->findResourcePage()->storageItem(), TID_GAUGE, 1);
    // The copied row brings along the other values of the first, so only its face index has to be
    // changed. Index 1 above is the serif font because it was embedded second.
    const OB5_Item second = OB5_copyItem(Obsidia5::childAt(serif, TID_GROUP, 0), serif);
    // The upper half of the number is in use, so a reader that cut the index to 16 bits would
    // answer 1 and fail the check at the end.
    const std::uint32_t faceIndex = 0x00030001;
    OB5_setValue(second, VID_FONT_FREETYPE_FACE_INDEX, &faceIndex, sizeof faceIndex);

    const ObsidiaSetup bare(sessionFromBytes(setuptest::memorySave(model->session().handle())));
    EXPECT_EQ(bare.displayDefinition().displayTypeId, 1);
    names.push_back(L"Missing-abcdef");
    for (const kelm::String& name : names) {
        for (int style : {0, 1, 2}) {
            SCOPED_TRACE(name.toUtf8() + " " + std::to_string(style));
            const FontData mine = model->fontData(name, style);
            const FontData theirs = bare.fontData(name, style);
            EXPECT_EQ(theirs.size, mine.size);
            EXPECT_EQ(theirs.faceIndex, mine.faceIndex);
            EXPECT_EQ(theirs.data == nullptr, mine.data == nullptr);
            // Null must not reach memcmp; a difference in which pointer is null has already been
            // recorded above.
            if (theirs.data && mine.data) {
                EXPECT_EQ(std::memcmp(theirs.data, mine.data, mine.size), 0);
            }
        }
    }
    // The loop shows only that both readers agree, which they would also do if neither found
    // anything. These checks pin down the bare answers themselves.
    EXPECT_EQ(bare.fontData(names[1], 1).faceIndex, 0x00030001);
    EXPECT_NE(bare.fontData(names[0], 0).data, nullptr);
    EXPECT_TRUE(isEmpty(bare.fontData(names[0], 1)));
}

// One reader is asked before and after the page is deleted. The first answer proves that the font
// can be found, so the empty second one is due to the deletion, and it shows that no earlier
// result is handed out again.
TEST(ObsidiaSetupTest, ADetachedResourcePageGivesNoFont)
{
    Obsidia5::Session session;
    const OB5_Item setup = setuptest::addChild(OB5_getRoot(session.handle()), 23);
    const OB5_Item page = setuptest::addChild(setup, TID_SCREEN_PAGES);
    const std::uint16_t number = 32767;
    OB5_setValue(page, VID_IDNUM, &number, sizeof number);
    const OB5_Item font = setuptest::addChild(page, TID_GAUGE);
    OB5_setUtf8(font, VID_FONT, "Font-abcdef");
    // The row stores no face index; its presence alone is enough for style 0 to exist.
    setuptest::addChild(font, TID_GROUP);
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5};
    OB5_Location block{};
    block.kind = OB5_LOCATION_MEMORY;
    block.size = bytes.size();
    block.pointer = bytes.data();
    ASSERT_EQ(OB5_insertData(font, &block, 0), OB5_OK);

    const ObsidiaSetup bare(session);
    const FontData whole = bare.fontData(L"Font-abcdef", 0);
    ASSERT_NE(whole.data, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(whole.data, whole.data + whole.size), bytes);

    ASSERT_EQ(OB5_deleteItem(page), OB5_OK);
    EXPECT_TRUE(isEmpty(bare.fontData(L"Font-abcdef", 0)));
}
