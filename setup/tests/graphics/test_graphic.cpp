/*
 * Checks where a graphic takes its picture from and what it writes back: a stream child first,
 * then the item's own data, then the file it names, which is embedded on the way. Most tests write
 * bitmap items straight into the storage, call makeModel, which hands the storage to the model,
 * and only then build a Graphic on an item; tests about undo call recordUndo between setting up
 * and acting. Pictures are single-coloured and differ by source, so one pixel tells which source
 * was used. Other tests cover the decoder alone, thumbnails and their cache, temporary graphics,
 * and graphics referenced by gauges.
 */
#include "graphics/setup_graphic.h"

#include "graphics/setup_graphicresize.h"
#include "graphics/test_animatedgif.h"
#include "support/test_setupfixture.h"

#include "storage_ids.h"
#include "storage_undoproxy.h"
#include "storage_valueinterface.h"

#include "testsupport.h"
#include "testsupport_kelm.h"

#include "base/kelm_exception.h"
#include "cache/kelm_cachecontextdefault.h"
#include "codec/kelm_digest.h"
#include "core/kelm_signal.h"
#include "model/kelm_commandhistory.h"
#include "text/kelm_hex.h"

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/mstream.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using setuptest::addChild;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Rgb = std::array<int, 3>;

// The eight bytes that open a PNG file; the tests compare the start of stored data with them to
// see that a picture was stored as PNG.
const Bytes PngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Every handler the toolkit has, TIFF included (for bytes the decoder must refuse): another
// test of the same process may have installed only some.
void installEveryImageHandler()
{
    // TIFF serves as the sign that the full set is there; the handler list is shared by the whole
    // process.
    if (wxImage::FindHandler(wxBITMAP_TYPE_TIFF) == nullptr)
        wxInitAllImageHandlers();
}

Rgb rgbAt(const wxImage& image, int x, int y)
{
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

wxImage uniformImage(int width, int height, const Rgb& colour)
{
    // The pixels are left uninitialised here because SetRGB then fills the whole rectangle.
    wxImage image(width, height, false);
    image.SetRGB(wxRect(0, 0, width, height), static_cast<unsigned char>(colour[0]),
                 static_cast<unsigned char>(colour[1]), static_cast<unsigned char>(colour[2]));
    return image;
}

Bytes encoded(const wxImage& image, wxBitmapType type)
{
    wxMemoryOutputStream stream;
    // A non-fatal check, since the fatal gtest macros cannot be used in a function that returns a
    // value. The format's handler must be installed, or saving fails.
    EXPECT_TRUE(image.SaveFile(stream, type));
    Bytes bytes(stream.GetSize());
    stream.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

kelm::String pathText(const std::filesystem::path& path)
{
    return kelm::String::fromUtf8(path.string());
}

// The names of the undo steps, after the history's first row (the original state).
std::vector<std::string> historyRows(const kelm::CommandHistory& history)
{
    // Row 0 is skipped, so an empty result means that nothing has been recorded.
    std::vector<std::string> rows;
    for (int row = 1; row < history.rowCount(); ++row)
        rows.push_back(history.displayText(kelm::ModelIndex(row, 0), kelm::ValueRole::DisplayText).toUtf8());
    return rows;
}

Bytes dataOf(SetupItem& item)
{
    // Stays empty when the item holds no data, which lets the tests compare absent data with
    // Bytes{}.
    Bytes bytes;
    item.getDataBlob(bytes);
    return bytes;
}

std::string sha1Of(const Bytes& bytes)
{
    // Worked out from the stored bytes themselves, so that it can be held against the hash a
    // Graphic reports.
    kelm::Sha1 sha1;
    sha1.update(bytes.data(), bytes.size());
    const kelm::Sha1::Digest digest = sha1.final();
    return kelm::BytesToHexString(digest.data(), digest.size());
}

// What a graphic's item holds, for checking that a failed or undone operation left it alone.
struct StoredState
{
    // Counts all stream children, though only the first one's bytes are kept below.
    int streams;
    Bytes firstStream;
    Bytes own;
    std::uint32_t width;
    std::uint32_t height;

    // Compares member by member, so two states are equal only if the count, both byte vectors and
    // both sizes agree.
    friend bool operator==(const StoredState&, const StoredState&) = default;
};

StoredState storedState(SetupItem& item)
{
    // Preset to a value no test stores, so that a missing size does not compare equal to a size of
    // 0.
    std::uint16_t width = 0xFFFF;
    std::uint16_t height = 0xFFFF;
    item.getValueTP(VID_SIZEX, width);
    item.getValueTP(VID_SIZEY, height);
    const kelm::RCPtr<SetupItem> stream = item.childAt(TID_GRAPHIC_STREAM, 0);
    return {item.childCount(TID_GRAPHIC_STREAM), stream ? dataOf(*stream) : Bytes{}, dataOf(item), width, height};
}

} // namespace

// A setup item with TID_BITMAP children made for each test, and image files in a private
// folder.
class GraphicTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite; the helpers need the handlers to encode their
    // pictures.
    static void SetUpTestSuite() { installEveryImageHandler(); }

    GraphicTest()
    {
        // The setup item has to exist in the storage before the model is made. What is added below
        // m_setupStorage shows up later as children of the model's setupItem(), in the order it
        // was added.
        const OB5_Item root = OB5_getRoot(m_storage->session().handle());
        m_setupStorage = addChild(root, 23);
    }

    // A stored TID_BITMAP item (before the model is made) with a name, sizes and data.
    OB5_Item storedBitmap(const kelm::String& name, int width, int height, const Bytes& data)
    {
        const OB5_Item item = addChild(m_setupStorage, TID_BITMAP);
        StorageItemValues values(item);
        values.setString(VID_FILE_NAME, name);
        // A negative size leaves the value out altogether, which is a different case from a stored
        // 0: without sizes raw pixels cannot be read.
        if (width >= 0)
            values.insertValueT(VID_SIZEX, static_cast<std::uint16_t>(width));
        if (height >= 0)
            values.insertValueT(VID_SIZEY, static_cast<std::uint16_t>(height));
        // Empty data writes neither the bytes nor their size. Otherwise setData stores the size as
        // well, so a test that wants a wrong size must set it after this call.
        if (!data.empty())
            values.setData(static_cast<std::uint32_t>(data.size()), data.data());
        return item;
    }

    // Moves the storage into the model, leaving m_storage null. It can be called once per test,
    // after the stored items are in place.
    void makeModel() { m_model = std::make_shared<SetupModel>(std::move(m_storage)); }
    // Edits from here on are recorded in m_history.
    void recordUndo() { m_model->setUndoHandler(&m_history); }
    // m_history is declared after m_model and is therefore destroyed first. Without this the model
    // would be left pointing at a history that is gone.
    void TearDown() override
    {
        if (m_model)
            m_model->setUndoHandler(nullptr);
    }
    // Looks the item up anew at each call, counting only the bitmap children. Index i is the i-th
    // storedBitmap call as long as nothing was removed.
    kelm::RCPtr<SetupItem> bitmapItem(int index) { return m_model->setupItem()->childAt(TID_BITMAP, index); }

    kelm::String imageFile(const std::string& name, const wxImage& image, wxBitmapType type = wxBITMAP_TYPE_PNG)
    {
        // The file's content follows the type argument and not the extension in the name.
        writeFile(m_files / name, encoded(image, type));
        return pathText(m_files / name);
    }

    // Initialised before the constructor body runs, which already needs its session.
    std::unique_ptr<ObsidiaUndoProxy> m_storage = std::make_unique<ObsidiaUndoProxy>();
    OB5_Item m_setupStorage;
    std::shared_ptr<SetupModel> m_model;
    testsupport::TempDir m_files;
    kelm::CommandHistory m_history;
};

// Follows one item through its change of layout: raw pixels in the item's own data are read, then
// store() moves the picture as PNG into a stream child and deletes the own data.
TEST_F(GraphicTest, EarlierLayoutRawPixelsLoadAndMoveIntoAStreamChildOnStore)
{
    // 2 x 2 pixels: red, green / blue, white.
    storedBitmap(L"legacy.png", 2, 2, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF});
    makeModel();
    const std::unique_ptr<Graphic> graphic = Graphic::fromItem(bitmapItem(0));
    ASSERT_TRUE(graphic->bitmap().IsOk()) << graphic->errorText();
    EXPECT_TRUE(graphic->errorText().empty());
    EXPECT_EQ(graphic->size(), wxSize(2, 2));
    const wxImage image = graphic->bitmap().ConvertToImage();
    // Raw pixels are 16-bit little-endian with 5, 6 and 5 bits for red, green and blue. The bytes
    // 00 F8 give 0xF800, a red of 31, and 31 x 8 = 248; a full green is 63 x 4 = 252. The low bits
    // stay 0, so white reads as 248, 252, 248 and not 255.
    EXPECT_EQ(rgbAt(image, 0, 0), (Rgb{248, 0, 0}));
    EXPECT_EQ(rgbAt(image, 1, 0), (Rgb{0, 252, 0}));
    EXPECT_EQ(rgbAt(image, 0, 1), (Rgb{0, 0, 248}));
    EXPECT_EQ(rgbAt(image, 1, 1), (Rgb{248, 252, 248}));
    // The data item is where the bytes were found: here the bitmap item itself, after the store
    // its stream child.
    EXPECT_EQ(graphic->dataItem(), bitmapItem(0));
    EXPECT_EQ(graphic->storedDataSize(), 8u);

    ASSERT_TRUE(graphic->store());
    SetupItem& item = *bitmapItem(0);
    ASSERT_EQ(item.childCount(TID_GRAPHIC_STREAM), 1);
    const Bytes stored = dataOf(*item.childAt(TID_GRAPHIC_STREAM, 0));
    // Checked first, because the next line reads eight bytes from the start.
    ASSERT_GE(stored.size(), 8u);
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 8), PngSignature);
    // Both the bytes and their size must go, or the item would keep two versions of the picture.
    EXPECT_FALSE(item.hasValue(VID_DATA));
    EXPECT_FALSE(item.hasValue(VID_DATA_SIZE));
    EXPECT_EQ(graphic->dataItem(), item.childAt(TID_GRAPHIC_STREAM, 0));
    EXPECT_EQ(graphic->storedDataSize(), stored.size());

    // A second store still leaves exactly one stream child, and the stored picture reads back.
    ASSERT_TRUE(graphic->store());
    EXPECT_EQ(item.childCount(TID_GRAPHIC_STREAM), 1);
    const std::unique_ptr<Graphic> again = Graphic::fromItem(bitmapItem(0));
    ASSERT_TRUE(again->bitmap().IsOk());
    // An equal hash shows that the reloaded graphic read the very bytes the store wrote.
    EXPECT_EQ(again->hash(), graphic->hash());
    EXPECT_EQ(rgbAt(again->bitmap().ConvertToImage(), 1, 1), (Rgb{248, 252, 248}));
}

// The expected text is the SHA-1 of the three bytes. The pixel needs only two of them, so the hash
// covers what was read and not just what was decoded.
TEST_F(GraphicTest, HashIsTheSha1OfTheBytesRead)
{
    // "abc" is one raw pixel of 1 x 1 with a byte to spare.
    storedBitmap(L"abc", 1, 1, {'a', 'b', 'c'});
    makeModel();
    const std::unique_ptr<Graphic> graphic = Graphic::fromItem(bitmapItem(0));
    ASSERT_TRUE(graphic->bitmap().IsOk());
    EXPECT_EQ(graphic->hash(), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST_F(GraphicTest, TheStreamChildComesBeforeTheItemsOwnData)
{
    // Four red raw pixels with matching sizes: valid data that would load if the stream child were
    // not asked first.
    const OB5_Item item = storedBitmap(L"both", 2, 2, {0x00, 0xF8, 0x00, 0xF8, 0x00, 0xF8, 0x00, 0xF8});
    const Bytes green = encoded(uniformImage(3, 1, {0, 255, 0}), wxBITMAP_TYPE_PNG);
    StorageItemValues(addChild(item, TID_GRAPHIC_STREAM)).setData(static_cast<std::uint32_t>(green.size()), green.data());
    makeModel();
    const std::unique_ptr<Graphic> graphic = Graphic::fromItem(bitmapItem(0));
    ASSERT_TRUE(graphic->bitmap().IsOk());
    EXPECT_EQ(graphic->size(), wxSize(3, 1)) << "the size is the picture's, not the stored one";
    EXPECT_EQ(rgbAt(graphic->bitmap().ConvertToImage(), 0, 0), (Rgb{0, 255, 0}));
}

// The seven stored bytes fail as an image and as raw pixels, since 2 x 2 pixels need eight. The
// load then goes to the named file and writes its picture into the item as an undo step of its
// own.
TEST_F(GraphicTest, UnusableDataFallsThroughToTheFileWhichIsThenEmbedded)
{
    const kelm::String file = imageFile("on-disk.png", uniformImage(4, 3, {0, 0, 255}));
    storedBitmap(file, 2, 2, {1, 2, 3, 4, 5, 6, 7});   // one byte short of 2 x 2 pixels
    makeModel();
    recordUndo();
    const std::unique_ptr<Graphic> graphic = Graphic::fromItem(bitmapItem(0));
    ASSERT_TRUE(graphic->bitmap().IsOk()) << graphic->errorText();
    EXPECT_EQ(historyRows(m_history), std::vector<std::string>{"Convert Graphic"});
    EXPECT_EQ(graphic->size(), wxSize(4, 3));
    // The far corner of the 4 x 3 picture. The blue is a full 255, as it comes from a PNG; raw
    // pixels would give 248.
    EXPECT_EQ(rgbAt(graphic->bitmap().ConvertToImage(), 3, 2), (Rgb{0, 0, 255}));

    SetupItem& item = *bitmapItem(0);
    ASSERT_EQ(item.childCount(TID_GRAPHIC_STREAM), 1);
    const Bytes stored = dataOf(*item.childAt(TID_GRAPHIC_STREAM, 0));
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 8), PngSignature);
    EXPECT_FALSE(item.hasValue(VID_DATA));
    std::uint16_t width = 0;
    ASSERT_TRUE(item.getValueTP(VID_SIZEX, width));
    EXPECT_EQ(width, 2) << "the conversion leaves the stored sizes";

    // Now the embedded copy serves, whatever becomes of the file.
    std::filesystem::remove(m_files / "on-disk.png");
    // With the file deleted, only the stream child can supply the picture, and the equal hash
    // shows that it did.
    const std::unique_ptr<Graphic> reloaded = Graphic::fromItem(bitmapItem(0));
    EXPECT_TRUE(reloaded->bitmap().IsOk());
    EXPECT_EQ(reloaded->hash(), graphic->hash());
}

// Each case takes away every source in its own way. A failed load must report itself through an
// invalid bitmap and errorText(), throw nothing and leave the item without a stream child.
TEST_F(GraphicTest, BadDataAndMissingFilesFailTheLoadWithoutThrowing)
{
    // Good pixels for 2 x 2, so that only the announced size makes the two cases using them fail:
    // 9 is one more than the 8 bytes stored, and 0 announces nothing.
    const Bytes twoByTwo = {0x00, 0xF8, 0x00, 0xF8, 0x00, 0xF8, 0x00, 0xF8};
    struct Case
    {
        const char* what;
        kelm::String name;
        int width;
        int height;
        Bytes data;
        std::optional<std::uint32_t> announced = {};   // none: as stored
    } cases[] = {
        {"no data, no file", L"/nowhere/missing.png", 2, 2, {}},
        {"undecodable data without sizes", L"", -1, -1, {1, 2, 3, 4, 5}},
        {"a size announcing more than is stored", L"", 2, 2, twoByTwo, 9},
        {"a zero size", L"", 2, 2, twoByTwo, 0},
        {"a name that is a folder", pathText(m_files.path()), 2, 2, {}},
        {"a PNG that lies about its size", L"", -1, -1, [] {
             Bytes png = encoded(uniformImage(2, 2, {1, 2, 3}), wxBITMAP_TYPE_PNG);
             // The signature takes 8 bytes, the chunk length 4 and the chunk type 4, so the
             // big-endian width starts at byte 16. Its top byte turns 2 into 0x7F000002.
             png[16] = 0x7F;   // IHDR width beyond two billion
             return png;
         }()},
        {"a truncated PNG", L"", -1, -1, [] {
             Bytes png = encoded(uniformImage(8, 8, {1, 2, 3}), wxBITMAP_TYPE_PNG);
             // The header survives and is correct; only the picture data breaks off, so a check of
             // the header alone would let this through.
             png.resize(png.size() / 2);
             return png;
         }()},
    };
    for (const Case& c : cases) {
        // Items are stored in table order, which lets the loop below pair case i with
        // bitmapItem(i).
        const OB5_Item item = storedBitmap(c.name, c.width, c.height, c.data);
        if (c.announced)
            StorageItemValues(item).insertValueT(VID_DATA_SIZE, *c.announced);
    }
    makeModel();
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        std::unique_ptr<Graphic> graphic;
        ASSERT_NO_THROW(graphic = Graphic::fromItem(bitmapItem(i))) << cases[i].what;
        EXPECT_FALSE(graphic->bitmap().IsOk()) << cases[i].what;
        EXPECT_FALSE(graphic->opaqueBitmap().IsOk()) << cases[i].what;
        EXPECT_EQ(graphic->errorText(), L"Load failed") << cases[i].what;
        // Asking again gives the same answer: load() returns false and does not throw.
        EXPECT_FALSE(graphic->load()) << cases[i].what;
        EXPECT_EQ(bitmapItem(i)->childCount(TID_GRAPHIC_STREAM), 0) << cases[i].what;
    }
}

// The file exists and decodes, so the item would be converted if it were still in the setup.
// Outside the setup neither loading nor store() may write to it.
TEST_F(GraphicTest, DetachedItemsStoreNothing)
{
    const kelm::String file = imageFile("detached.png", uniformImage(2, 2, {9, 9, 9}));
    storedBitmap(file, 2, 2, {});
    makeModel();
    // The reference keeps the item alive after it has been taken out of its parent.
    const kelm::RCPtr<SetupItem> item = bitmapItem(0);
    item->removeFromParent();
    ASSERT_FALSE(item->isAttached());
    const std::unique_ptr<Graphic> graphic = Graphic::fromItem(item);
    EXPECT_FALSE(graphic->bitmap().IsOk()) << "no conversion from the file for a detached item";
    EXPECT_FALSE(graphic->store());
    EXPECT_EQ(item->childCount(TID_GRAPHIC_STREAM), 0);
}

TEST_F(GraphicTest, DitherIsOnUnlessTheFlagSaysOtherwise)
{
    storedBitmap(L"flag", -1, -1, {});
    makeModel();
    const std::unique_ptr<Graphic> graphic = Graphic::fromItem(bitmapItem(0));
    // The item holds no flag yet, so this is the default.
    EXPECT_TRUE(graphic->dither());
    graphic->setDither(false);
    EXPECT_FALSE(graphic->dither());
    // The flag is stored in a single byte.
    EXPECT_EQ(bitmapItem(0)->storedSize(VID_SMOOTH), 1u);
    graphic->setDither(true);
    EXPECT_TRUE(graphic->dither());

    const std::unique_ptr<Graphic> temporary = Graphic::temporaryFromBitmap(L"t", wxBitmap(uniformImage(1, 1, {0, 0, 0})));
    EXPECT_TRUE(temporary->dither());
    // A temporary graphic has no item to hold the flag, so setting it has no effect and the
    // default keeps being reported.
    temporary->setDither(false);
    EXPECT_TRUE(temporary->dither());
}

// A temporary graphic has a picture and a path but no item. What depends on an item answers with
// nothing: no data item, a stored size of 0 and a refused store().
TEST_F(GraphicTest, TemporaryGraphicsHoldTheirPictureAndName)
{
    const kelm::String file = imageFile("temp.bmp", uniformImage(5, 4, {7, 8, 9}), wxBITMAP_TYPE_BMP);
    const std::unique_ptr<Graphic> graphic = Graphic::temporaryFromFile(file);
    EXPECT_FALSE(graphic->item());
    EXPECT_EQ(graphic->size(), wxSize(5, 4));
    EXPECT_EQ(graphic->file().path, file);
    EXPECT_EQ(graphic->file().fileName, L"temp.bmp");
    EXPECT_EQ(graphic->file().displayName, file);
    EXPECT_TRUE(graphic->file().exists);
    EXPECT_TRUE(graphic->opaqueBitmap().IsOk());
    // Without a template child the source is the graphic's own file.
    EXPECT_EQ(graphic->sourceFileName(), file);
    EXPECT_FALSE(graphic->dataItem());
    EXPECT_EQ(graphic->storedDataSize(), 0u);
    EXPECT_FALSE(graphic->store());

    // The temporary factories throw where loading from an item only sets an error text, so a
    // caller never receives a temporary without a picture.
    EXPECT_EQ(testsupport::thrownMessage([] { Graphic::temporaryFromBitmap(L"x", wxNullBitmap); }),
              L"Invalid bitmap passed to Graphic::temporaryFromBitmap");
    const kelm::String missing = pathText(m_files / "missing.png");
    // An absent file, a folder and an empty path give the same message with the path appended.
    for (const kelm::String& path : {missing, pathText(m_files.path()), kelm::String(L"")})
        EXPECT_EQ(testsupport::thrownMessage([&] { Graphic::temporaryFromFile(path); }),
                  L"Failed to load image from file: " + path);
}

// Covers the three values setPath derives. The absent b.png lies in an existing folder and still
// shows its whole path, while the C: path shows only logo.png; a backslash separates folders too.
TEST(FilePathInfo, DerivesTheNameTheDisplayNameAndExistence)
{
    testsupport::TempDir dir;
    writeFile(dir / "a.png", {1});
    const kelm::String inFolder = kelm::String::fromUtf8((dir / "a.png").string());
    const kelm::String absentInFolder = kelm::String::fromUtf8((dir / "b.png").string());
    struct Case
    {
        kelm::String path;
        kelm::String fileName;
        kelm::String displayName;
        bool exists;
    } cases[] = {
        {inFolder, L"a.png", inFolder, true},
        {absentInFolder, L"b.png", absentInFolder, false},
        {L"C:\\Pictures\\logo.png", L"logo.png", L"logo.png", false},
        {L"logo.png", L"logo.png", L"logo.png", false},
        {L"", L"", L"", false},
    };
    for (const Case& c : cases) {
        FilePathInfo info;
        info.setPath(c.path);
        // The path itself is kept exactly as given.
        EXPECT_EQ(info.path, c.path);
        EXPECT_EQ(info.fileName, c.fileName) << c.path.toUtf8();
        EXPECT_EQ(info.displayName, c.displayName) << c.path.toUtf8();
        EXPECT_EQ(info.exists, c.exists) << c.path.toUtf8();
    }
}

// The scale is the smaller of the two ratios, and never above 1, so the proportions of the 100 x
// 50 picture are kept.
TEST_F(GraphicTest, ThumbnailsShrinkToFitAndNeverGrow)
{
    storedBitmap(L"wide", -1, -1, encoded(uniformImage(100, 50, {200, 10, 10}), wxBITMAP_TYPE_PNG));
    makeModel();
    const std::unique_ptr<Graphic> graphic = Graphic::fromItem(bitmapItem(0));
    ASSERT_TRUE(graphic->bitmap().IsOk());

    // Where the picture already fits, the graphic's own bitmap comes back and no scaled copy is
    // made. The second request fits exactly, which still counts.
    EXPECT_TRUE(graphic->thumbnail(wxSize(200, 200)).IsSameAs(graphic->bitmap()));
    EXPECT_TRUE(graphic->thumbnail(wxSize(100, 50)).IsSameAs(graphic->bitmap()));
    struct Case
    {
        // For 40 x 40 the width decides: a scale of 0.4 gives 40 x 20. For 99 x 50 it is 0.99, and
        // the height of 49.5 is cut to 49. For 1 x 1000 the height of 0.5 would be cut to 0 and is
        // raised to 1. For 1000 x 10 the height decides with 0.2, giving 20 x 10.
        wxSize requested;
        wxSize want;
    } cases[] = {{{40, 40}, {40, 20}}, {{1, 1000}, {1, 1}}, {{99, 50}, {99, 49}}, {{1000, 10}, {20, 10}}};
    for (const Case& c : cases) {
        const wxBitmap thumbnail = graphic->thumbnail(c.requested);
        ASSERT_TRUE(thumbnail.IsOk());
        EXPECT_EQ(thumbnail.GetSize(), c.want) << c.requested.x << "x" << c.requested.y;
    }
    // A graphic without an item has no picture, and asking it for a thumbnail gives an invalid
    // bitmap.
    EXPECT_FALSE(Graphic::fromItem(nullptr)->thumbnail(wxSize(10, 10)).IsOk());
}

// Shows that thumbnails are kept in the current cache context and are answered from there the next
// time.
TEST_F(GraphicTest, ThumbnailsComeFromTheCacheContextOnceKeptThere)
{
    storedBitmap(L"cached", -1, -1, encoded(uniformImage(100, 50, {200, 10, 10}), wxBITMAP_TYPE_PNG));
    makeModel();
    const std::unique_ptr<Graphic> graphic = Graphic::fromItem(bitmapItem(0));
    const std::unique_ptr<Graphic> temporary =
        Graphic::temporaryFromBitmap(L"t", wxBitmap(uniformImage(100, 50, {200, 10, 10})));

    testsupport::TempDir cacheRoot;
    // Declared before the context, which is made from it, and so destroyed after it.
    kelm::Signal<> tick;
    kelm::CacheContextOptions options;
    options.root = kelm::String::fromUtf8(cacheRoot.path().string());
    options.poolThreads = 1;
    kelm::CacheContextDefault context(tick, options);
    kelm::CacheContext::setCurrent(&context);

    const wxBitmap first = graphic->thumbnail(wxSize(40, 40));
    // The key is the hash and the size of the finished thumbnail. A request for 40 x 40 therefore
    // looks under 40x20, the size the 100 x 50 picture shrinks to.
    const std::string key = graphic->hash() + "-40x20";
    ASSERT_TRUE(context.cachedBitmap(key).IsOk());
    // A marker put under the key is what the next call answers.
    context.cacheBitmap(key, wxBitmap(uniformImage(40, 20, {1, 2, 3})));
    EXPECT_EQ(rgbAt(graphic->thumbnail(wxSize(40, 40)).ConvertToImage(), 0, 0), (Rgb{1, 2, 3}));
    // The bitmap handed out earlier is not changed by a new entry under its key.
    EXPECT_EQ(rgbAt(first.ConvertToImage(), 0, 0), (Rgb{200, 10, 10}));

    // A graphic without a hash keeps nothing under a key another such graphic would share.
    context.cacheBitmap("-40x20", wxBitmap(uniformImage(40, 20, {1, 2, 3})));
    // The temporary graphic has an empty hash, so its key would be just "-40x20". It has to ignore
    // the marker put there and scale its own picture.
    EXPECT_EQ(rgbAt(temporary->thumbnail(wxSize(40, 40)).ConvertToImage(), 0, 0), (Rgb{200, 10, 10}));
    // The context is local to this test, so it must not stay current after the test returns.
    kelm::CacheContext::setCurrent(nullptr);
}

// Covers both ways of reloading: an item with a template child renders the template's file with
// the stored resize settings, and an item without one reads the file it names.
TEST_F(GraphicTest, ReloadFromSourceRendersTheTemplateOrReadsTheOwnFile)
{
    const kelm::String source = imageFile("source.png", uniformImage(8, 4, {0, 128, 0}));
    const kelm::String own = imageFile("own.png", uniformImage(3, 3, {128, 0, 0}));
    // Two bytes for 1 x 1 are one valid raw pixel. The item thus loads from its own data, and the
    // sizes seen later can only come from the reload.
    const OB5_Item rescaled = storedBitmap(L"rescaled", 1, 1, {0, 0});
    const OB5_Item templateItem = addChild(rescaled, TID_TEMPLATE_FILE);
    StorageItemValues(templateItem).setString(VID_FILE_NAME, source);
    GraphicResizeSettings settings;
    settings.width = 4;
    settings.height = 4;
    StorageItemValues templateValues(templateItem);
    // The settings are written into the template item, next to its file name, before the model
    // takes over the storage.
    ASSERT_TRUE(settings.writeToItem(templateValues));
    storedBitmap(own, 1, 1, {0, 0});
    makeModel();

    const std::unique_ptr<Graphic> fromTemplate = Graphic::fromItem(bitmapItem(0));
    EXPECT_EQ(fromTemplate->sourceFileName(), source);
    EXPECT_EQ(fromTemplate->templateItem(), bitmapItem(0)->childAt(TID_TEMPLATE_FILE, 0));
    fromTemplate->reloadFromSource();
    // The 8 x 4 source fits into 4 x 4 at a scale of 0.5, giving 4 x 2 pixels at the top. Rows 2
    // and 3 stay background, so (1, 0) is green and (1, 3) is transparent.
    EXPECT_EQ(fromTemplate->size(), wxSize(4, 4));
    const wxImage rendered = fromTemplate->bitmap().ConvertToImage();
    EXPECT_EQ(rgbAt(rendered, 1, 0), (Rgb{0, 128, 0}));
    EXPECT_EQ(rendered.GetAlpha(1, 3), 0) << "the transparent background below the fitted picture";
    std::uint16_t storedWidth = 0;
    ASSERT_TRUE(bitmapItem(0)->getValueTP(VID_SIZEX, storedWidth));
    // The reload stores its result: the width changes from 1 to the rendered 4, and a stream child
    // appears.
    EXPECT_EQ(storedWidth, 4);
    EXPECT_EQ(bitmapItem(0)->childCount(TID_GRAPHIC_STREAM), 1);

    const std::unique_ptr<Graphic> fromOwnFile = Graphic::fromItem(bitmapItem(1));
    EXPECT_FALSE(fromOwnFile->templateItem());
    fromOwnFile->reloadFromSource();
    EXPECT_EQ(fromOwnFile->size(), wxSize(3, 3));

    std::filesystem::remove(m_files / "own.png");
    // An explicit reload reports a missing source by throwing, although the item still holds the
    // picture embedded by the reload before.
    EXPECT_THROW(fromOwnFile->reloadFromSource(), kelm::Exception);
}

// Tests the decoder on plain bytes, without a setup. Each altered header below belongs to an
// otherwise valid file, so a refusal comes from the claim it makes.
TEST(GraphicData, DecodesTheFourFormatsAndRefusesOversizedClaims)
{
    installEveryImageHandler();
    const wxImage picture = uniformImage(6, 5, {0, 0, 255});
    const Bytes gif = giftest::writeGif(6, 5, {{0, 0, 255}}, {giftest::filledFrame(0, 0, 6, 5, 0)});
    // The first element is spelled as a std::pair so that the type of the list can be deduced from
    // it.
    for (const auto& [type, bytes] : {std::pair{wxBITMAP_TYPE_PNG, encoded(picture, wxBITMAP_TYPE_PNG)},
                                      {wxBITMAP_TYPE_JPEG, encoded(picture, wxBITMAP_TYPE_JPEG)},
                                      {wxBITMAP_TYPE_GIF, gif},
                                      {wxBITMAP_TYPE_BMP, encoded(picture, wxBITMAP_TYPE_BMP)}}) {
        const wxImage decoded = decodeImageBytes(bytes);
        ASSERT_TRUE(decoded.IsOk()) << type;
        EXPECT_EQ(decoded.GetSize(), wxSize(6, 5)) << type;
        // A threshold and not 255, because JPEG does not give the exact colour back.
        EXPECT_GT(decoded.GetBlue(3, 3), 200) << type;
    }
    // Formats outside the four are not read, even where a handler exists.
    EXPECT_FALSE(decodeImageBytes(encoded(picture, wxBITMAP_TYPE_TIFF)).IsOk());

    // Headers that claim more pixels than the limit: PNG's IHDR, BMP's DIB header, the
    // JPEG frame header.
    Bytes png = encoded(picture, wxBITMAP_TYPE_PNG);
    // Byte 16 is the top byte of the big-endian width, so 6 becomes 0x40000006.
    png[16] = 0x40;   // width 0x40000006
    Bytes bmp = encoded(picture, wxBITMAP_TYPE_BMP);
    // BMP stores its width little-endian in bytes 18 to 21, so here the last of them is the top
    // byte.
    bmp[21] = 0x40;   // width 0x40000006
    const Bytes jpeg = encoded(picture, wxBITMAP_TYPE_JPEG);
    // A PNG chunk claiming more bytes than follow: the decoder would read on past the end.
    Bytes longChunk = encoded(picture, wxBITMAP_TYPE_PNG);
    const std::string_view data = "IDAT";
    // Finds the type field of the first picture data chunk. The four bytes before it are the
    // chunk's length, which the fill turns into 0x5A5A5A5A, some 1.5 billion.
    const auto idat = std::search(longChunk.begin(), longChunk.end(), data.begin(), data.end());
    ASSERT_NE(idat, longChunk.end());
    std::fill(idat - 4, idat, std::uint8_t{0x5A});
    Bytes noEnd = encoded(picture, wxBITMAP_TYPE_PNG);
    // The end chunk carries no data and is 12 bytes long: length, type and checksum of 4 each.
    noEnd.resize(noEnd.size() - 12);
    for (const auto& [what, bytes] : {std::pair{"PNG", png}, {"BMP", bmp}, {"PNG of a chunk past its end", longChunk},
                                      {"PNG without its end chunk", noEnd}})
        EXPECT_FALSE(decodeImageBytes(bytes).IsOk()) << what;
    Bytes bigJpeg = jpeg;
    // Starts after the two bytes of the start marker and looks for the baseline frame marker FF
    // C0. Length and precision take the next three bytes, so the height starts at i + 5 and the
    // width at i + 7, both big-endian. Setting their top bytes turns 5 and 6 into over four
    // billion pixels. The bound keeps i + 8 inside the data.
    for (std::size_t i = 2; i + 8 < bigJpeg.size(); ++i) {
        if (bigJpeg[i] == 0xFF && bigJpeg[i + 1] == 0xC0) {
            bigJpeg[i + 5] = bigJpeg[i + 7] = 0xFF;   // 65285 x 65286
            break;
        }
    }
    EXPECT_FALSE(decodeImageBytes(bigJpeg).IsOk());

    // Raw pixels come last and need their size.
    const Bytes raw = {0x1F, 0x00, 0x1F, 0x00};
    // Four bytes are exactly 2 x 1 pixels of two bytes each. Without a size nothing tells how to
    // lay them out, so the next call gives no picture.
    EXPECT_EQ(decodeGraphicData(raw, wxSize(2, 1)).GetSize(), wxSize(2, 1));
    EXPECT_FALSE(decodeGraphicData(raw, wxSize(0, 0)).IsOk());
    // Once the decoder refuses the PNG, the first two bytes are enough for a raw picture of 1 x 1.
    EXPECT_EQ(decodeGraphicData(png, wxSize(1, 1)).GetSize(), wxSize(1, 1)) << "an oversized claim reads as raw data";
}

// The program installs no image handlers of its own: the decoder and encoder install the ones
// they read and write with (a JPEG read as no picture where only PNG had been installed).
TEST(GraphicData, DecodingNeedsNoHandlerInstalledBeforehand)
{
    installEveryImageHandler();
    const wxImage picture = uniformImage(6, 5, {0, 0, 255});
    // Encoded while all handlers are present, since saving needs them as well.
    const Bytes jpeg = encoded(picture, wxBITMAP_TYPE_JPEG);
    const Bytes bmp = encoded(picture, wxBITMAP_TYPE_BMP);
    for (const bool pngOnly : {false, true}) {
        // Starts each round from an empty list. The first round decodes with no handler at all,
        // the second with only PNG installed.
        wxImage::CleanUpHandlers();
        // wxImage takes ownership of the handler and deletes it in CleanUpHandlers.
        if (pngOnly)
            wxImage::AddHandler(new wxPNGHandler);
        EXPECT_TRUE(decodeImageBytes(jpeg).IsOk()) << pngOnly;
        EXPECT_TRUE(decodeImageBytes(bmp).IsOk()) << pngOnly;
    }
    wxImage::CleanUpHandlers();
    ensureImageHandlers();
    EXPECT_NE(wxImage::FindHandler(wxBITMAP_TYPE_PNG), nullptr);
    // The list belongs to the whole process, so the full set is put back for the tests that run
    // later.
    installEveryImageHandler();
}

// Creating a graphic appends the item, writes its name, sizes and stream child, and records all of
// it as a single undo step.
TEST_F(GraphicTest, NewGraphicsAreAddedAndStoredInOneStep)
{
    storedBitmap(L"first", 1, 1, {0, 0});
    makeModel();
    recordUndo();
    const std::unique_ptr<Graphic> graphic =
        Graphic::newFromBitmap(*m_model, L"C:\\Pictures\\new.png", wxBitmap(uniformImage(6, 2, {1, 2, 3})));
    EXPECT_EQ(historyRows(m_history), std::vector<std::string>{"Add Graphic"});
    EXPECT_EQ(graphic->item(), bitmapItem(1)) << "appended after the existing graphic";
    EXPECT_EQ(graphic->item()->getString(VID_FILE_NAME), L"C:\\Pictures\\new.png");
    EXPECT_EQ(graphic->file().fileName, L"new.png");
    std::uint16_t width = 0;
    ASSERT_TRUE(graphic->item()->getValueTP(VID_SIZEX, width));
    EXPECT_EQ(width, 6);
    EXPECT_EQ(graphic->item()->childCount(TID_GRAPHIC_STREAM), 1);
    EXPECT_TRUE(graphic->opaqueBitmap().IsOk());
    // A SHA-1 of 20 bytes written as hexadecimal digits.
    EXPECT_EQ(graphic->hash().size(), 40u);

    // Inside an open step the graphic joins it.
    m_model->beginUndoMacro(kelm::String(L"Outer"));
    const kelm::String file = imageFile("from-file.png", uniformImage(3, 3, {4, 5, 6}));
    // An empty name makes the graphic take the file's path as its name; a given name is stored in
    // its place.
    const std::unique_ptr<Graphic> fromFile = Graphic::newFromFile(*m_model, file, L"");
    const std::unique_ptr<Graphic> named = Graphic::newFromFile(*m_model, file, L"named");
    m_model->endUndoMacro();
    // The two graphics added inside the macro leave no rows of their own; only the outer step
    // shows.
    EXPECT_EQ(historyRows(m_history), (std::vector<std::string>{"Add Graphic", "Outer"}));
    EXPECT_EQ(fromFile->item()->getString(VID_FILE_NAME), file);
    EXPECT_EQ(named->item()->getString(VID_FILE_NAME), L"named");
    EXPECT_EQ(m_model->setupItem()->childCount(TID_BITMAP), 4);

    // The first undo takes back both graphics of the outer step, from 4 to 2, and the second the
    // single one, leaving the graphic stored at the start.
    m_history.undo();
    m_history.undo();
    EXPECT_EQ(m_model->setupItem()->childCount(TID_BITMAP), 1);
}

TEST_F(GraphicTest, TemporaryGraphicsAttachOnce)
{
    makeModel();
    recordUndo();
    const std::unique_ptr<Graphic> temporary =
        Graphic::temporaryFromBitmap(L"temp.png", wxBitmap(uniformImage(5, 4, {7, 8, 9})));
    Graphic& attached = Graphic::newFromTemporary(*m_model, *temporary);
    // The same object is returned, now bound to an item. It still belongs to the unique_ptr, so
    // the reference is valid only as long as that lives.
    EXPECT_EQ(&attached, temporary.get());
    ASSERT_TRUE(attached.item());
    EXPECT_EQ(attached.item()->getString(VID_FILE_NAME), L"temp.png");
    EXPECT_EQ(attached.size(), wxSize(5, 4));
    EXPECT_EQ(attached.item()->childCount(TID_GRAPHIC_STREAM), 1);
    EXPECT_EQ(historyRows(m_history), std::vector<std::string>{"Add Graphic"});

    // Attaching gave the graphic an item, so it is no longer temporary. The second call must fail
    // before it adds another item.
    EXPECT_EQ(testsupport::thrownMessage([&] { Graphic::newFromTemporary(*m_model, *temporary); }),
              L"newFromTemporary: graphic is not a temporary");
    EXPECT_EQ(m_model->setupItem()->childCount(TID_BITMAP), 1);
}

// Each creation is refused before an item is left in the setup, so a failure needs no cleaning up
// by the caller.
TEST_F(GraphicTest, RefusedCreationsAddNothing)
{
    makeModel();
    EXPECT_EQ(testsupport::thrownMessage([&] { Graphic::newFromBitmap(*m_model, L"x", wxNullBitmap); }),
              L"Invalid bitmap passed to Graphic::newFromBitmap");
    const kelm::String missing = pathText(m_files / "missing.png");
    EXPECT_EQ(testsupport::thrownMessage([&] { Graphic::newFromFile(*m_model, missing, L""); }),
              L"Failed to load image from file: " + missing);
    EXPECT_EQ(m_model->setupItem()->childCount(TID_BITMAP), 0);

    // A default-made model has no setup item to append to. The bitmap is valid here, so the
    // message can only come from the missing parent.
    SetupModel empty;
    ASSERT_FALSE(empty.setupItem());
    EXPECT_EQ(testsupport::thrownMessage([&] { Graphic::newFromBitmap(empty, L"x", wxBitmap(uniformImage(1, 1, {0, 0, 0}))); }),
              L"Could not add new TID_BITMAP element");
}

// A graphic with a template child, used by two gauges through reference 69.
class UsedGraphicTest : public GraphicTest
{
protected:
    static constexpr std::uint16_t GraphicReference = 69;

    // Done here and not in a constructor because ASSERT_TRUE returns from the function, which a
    // constructor does not allow.
    void SetUp() override
    {
        m_oldFile = imageFile("old.png", uniformImage(2, 2, {10, 10, 10}));
        m_newFile = imageFile("new.png", uniformImage(3, 1, {20, 20, 20}));
        // Without sizes and data the picture can come only from the old file.
        const OB5_Item bitmap = storedBitmap(m_oldFile, -1, -1, {});
        StorageItemValues(addChild(bitmap, TID_TEMPLATE_FILE)).setString(VID_FILE_NAME, m_oldFile);
        addChild(m_setupStorage, TID_GAUGE);
        addChild(m_setupStorage, TID_GAUGE);
        makeModel();
        m_graphic = Graphic::fromItem(bitmapItem(0));
        // A reference carries a copy of the target's file name. Both gauges are linked before
        // recordUndo, so the linking is not part of the history the tests look at.
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(gauge(i)->setReference(GraphicReference, VID_FILE_NAME, *bitmapItem(0)));
        recordUndo();
    }

    kelm::RCPtr<SetupItemImpl> gauge(int index) { return m_model->setupItem()->implChildAt(TID_GAUGE, index); }
    // Reads the name kept in the reference itself, not the one of the graphic it leads to.
    kelm::String referencedFile(int index) { return gauge(index)->findAttribute(GraphicReference)->getString(VID_FILE_NAME); }

    kelm::String m_oldFile;
    kelm::String m_newFile;
    std::unique_ptr<Graphic> m_graphic;
};

// Replacing changes the name by which the gauges refer to the graphic. Their copies have to change
// with it, or getReference would no longer lead to the item. The template child goes too, as it
// names the old source.
TEST_F(UsedGraphicTest, ReplaceCarriesTheNewNameIntoEveryReference)
{
    ASSERT_EQ(referencedFile(0), m_oldFile);
    m_graphic->replace(m_newFile);
    EXPECT_EQ(m_graphic->file().path, m_newFile);
    EXPECT_EQ(m_graphic->size(), wxSize(3, 1));
    EXPECT_EQ(bitmapItem(0)->getString(VID_FILE_NAME), m_newFile);
    EXPECT_FALSE(m_graphic->templateItem());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(referencedFile(i), m_newFile) << i;
        EXPECT_EQ(gauge(i)->getReference(GraphicReference), bitmapItem(0)) << i;
    }
    // A new Graphic on the same item shows that the new picture was stored and is not only held by
    // m_graphic.
    const std::unique_ptr<Graphic> reloaded = Graphic::fromItem(bitmapItem(0));
    EXPECT_EQ(rgbAt(reloaded->bitmap().ConvertToImage(), 2, 0), (Rgb{20, 20, 20}));
}

// The file has to be read before anything is changed: on a failure the path, the template child,
// the references and the history are all as before.
TEST_F(UsedGraphicTest, ReplaceWithAnUnreadableFileChangesNothing)
{
    const std::size_t steps = historyRows(m_history).size();
    const kelm::String missing = pathText(m_files / "missing.png");
    EXPECT_EQ(testsupport::thrownMessage([&] { m_graphic->replace(missing); }), L"Failed to load image from file: " + missing);
    EXPECT_EQ(m_graphic->file().path, m_oldFile);
    EXPECT_TRUE(m_graphic->templateItem());
    EXPECT_EQ(referencedFile(1), m_oldFile);
    EXPECT_EQ(historyRows(m_history).size(), steps);
}

TEST_F(UsedGraphicTest, RemoveTakesTheReferencesWithIt)
{
    // Held here so that the item can still be asked whether it is attached once it has left the
    // setup.
    const kelm::RCPtr<SetupItem> item = bitmapItem(0);
    m_graphic->remove();
    EXPECT_FALSE(item->isAttached());
    EXPECT_EQ(m_model->setupItem()->childCount(TID_BITMAP), 0);
    for (int i = 0; i < 2; ++i) {
        // The reference attribute is gone as a whole, not merely left leading nowhere.
        EXPECT_FALSE(gauge(i)->findAttribute(GraphicReference)) << i;
        EXPECT_FALSE(gauge(i)->getReference(GraphicReference)) << i;
    }
    EXPECT_EQ(m_model->setupItem()->childCount(TID_GAUGE), 2) << "the gauges themselves stay";
    m_graphic->remove();   // a second time finds nothing to do
}

// Runs the order of sources through one table. All items name the same blue file, so a blue of 255
// appears only when nothing stored could be used; raw blue is 248, which keeps the two apart.
TEST_F(GraphicTest, LoadTakesTheFirstStoredSourceThatGivesAPicture)
{
    // The stream child's picture is green, the item's own (raw 2 x 2) red, the file blue.
    const Bytes greenPng = encoded(uniformImage(3, 1, {0, 255, 0}), wxBITMAP_TYPE_PNG);
    const Bytes redRaw = {0x00, 0xF8, 0x00, 0xF8, 0x00, 0xF8, 0x00, 0xF8};
    const Bytes blueRaw = {0x1F, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x1F, 0x00};
    const kelm::String file = imageFile("fallback.png", uniformImage(4, 3, {0, 0, 255}));
    // How the size stored with a stream child relates to its bytes. Absent, Zero and OneMore make
    // the child unusable, while Short hides its last two bytes and still leaves a valid picture.
    enum class Size { AsStored, Absent, Zero, OneMore, Short };
    struct Stream
    {
        Bytes data;
        Size size = Size::AsStored;
    };
    struct Case
    {
        const char* what;
        std::vector<Stream> streams;
        Bytes own;
        Rgb want;
        wxSize wantSize;
        // Set where the picture comes from the file, which rewrites the item: one stream child and
        // no data of its own.
        bool converted = false;
    } cases[] = {
        {"the stream child first", {{greenPng}}, redRaw, {0, 255, 0}, {3, 1}},
        {"raw pixels in the stream child", {{blueRaw}}, redRaw, {0, 0, 248}, {2, 2}},
        {"an undecodable stream child", {{{1, 2, 3}}}, redRaw, {248, 0, 0}, {2, 2}},
        {"a stream child without data size", {{greenPng, Size::Absent}}, redRaw, {248, 0, 0}, {2, 2}},
        {"a stream child of size 0", {{greenPng, Size::Zero}}, redRaw, {248, 0, 0}, {2, 2}},
        {"a stream child announcing a byte more", {{greenPng, Size::OneMore}}, redRaw, {248, 0, 0}, {2, 2}},
        {"only the first stream child counts", {{{1, 2, 3}}, {greenPng}}, redRaw, {248, 0, 0}, {2, 2}},
        {"announced bytes only", {{{0x1F, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00, 0xF8}, Size::Short}}, {}, {0, 0, 248}, {2, 2}},
        {"nothing stored that decodes", {{{1, 2, 3}}}, {4, 5, 6}, {0, 0, 255}, {4, 3}, true},
        {"nothing stored at all", {}, {}, {0, 0, 255}, {4, 3}, true},
    };
    for (const Case& c : cases) {
        const OB5_Item item = storedBitmap(file, 2, 2, c.own);
        for (const Stream& stream : c.streams) {
            StorageItemValues values(addChild(item, TID_GRAPHIC_STREAM));
            // Writes the true size first; the switch then removes or overwrites it, so the order
            // matters.
            values.setData(static_cast<std::uint32_t>(stream.data.size()), stream.data.data());
            switch (stream.size) {
            case Size::AsStored: break;
            case Size::Absent: values.deleteValue(VID_DATA_SIZE); break;
            case Size::Zero: values.insertValueT(VID_DATA_SIZE, std::uint32_t{0}); break;
            case Size::OneMore: values.insertValueT(VID_DATA_SIZE, static_cast<std::uint32_t>(stream.data.size() + 1)); break;
            // Ten stored bytes become eight announced ones, exactly the 2 x 2 raw pixels of that
            // case.
            case Size::Short: values.insertValueT(VID_DATA_SIZE, static_cast<std::uint32_t>(stream.data.size() - 2)); break;
            }
        }
    }
    makeModel();
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const Case& c = cases[i];
        const std::unique_ptr<Graphic> graphic = Graphic::fromItem(bitmapItem(i));
        ASSERT_TRUE(graphic->bitmap().IsOk()) << c.what << ": " << graphic->errorText().toUtf8();
        EXPECT_TRUE(graphic->errorText().empty()) << c.what;
        EXPECT_EQ(rgbAt(graphic->bitmap().ConvertToImage(), 0, 0), c.want) << c.what;
        EXPECT_EQ(graphic->size(), c.wantSize) << c.what;
        // Loading from stored data leaves the children alone, even a second one or one that does
        // not decode. A conversion ends with one child, whether there was none or an unusable one
        // before.
        const int wantStreams = c.converted ? 1 : static_cast<int>(c.streams.size());
        EXPECT_EQ(bitmapItem(i)->childCount(TID_GRAPHIC_STREAM), wantStreams) << c.what;
        if (c.converted) {
            EXPECT_FALSE(bitmapItem(i)->hasValue(VID_DATA)) << c.what;
        }
    }
}

// The hash is always that of the bytes in use: after a load those announced as data, after a write
// those put into the stream child.
TEST_F(GraphicTest, TheHashFollowsTheBytesLastReadOrWritten)
{
    // Read: the announced bytes only ("abc" of "abcdef", one raw pixel of 1 x 1).
    const OB5_Item partly = storedBitmap(L"partly", 1, 1, {'a', 'b', 'c', 'd', 'e', 'f'});
    // Set after storedBitmap, which has stored the true size of 6. With 3 announced, the hash must
    // match that of "abc" alone.
    StorageItemValues(partly).insertValueT(VID_DATA_SIZE, std::uint32_t{3});
    const kelm::String file = imageFile("hashed.png", uniformImage(2, 2, {5, 6, 7}));
    storedBitmap(file, -1, -1, {});
    makeModel();
    const std::unique_ptr<Graphic> read = Graphic::fromItem(bitmapItem(0));
    ASSERT_TRUE(read->bitmap().IsOk());
    EXPECT_EQ(read->hash(), "a9993e364706816aba3e25717850c26c9cd0d89d");

    // Written: by a store, by the conversion of the file and by a new graphic, the hash is
    // that of the stream child's bytes.
    ASSERT_TRUE(read->store());
    // The store encodes the pixel as PNG, so the hash changes although the picture is the same.
    EXPECT_EQ(read->hash(), sha1Of(dataOf(*bitmapItem(0)->childAt(TID_GRAPHIC_STREAM, 0))));
    const std::unique_ptr<Graphic> converted = Graphic::fromItem(bitmapItem(1));
    ASSERT_TRUE(converted->bitmap().IsOk());
    EXPECT_EQ(converted->hash(), sha1Of(dataOf(*bitmapItem(1)->childAt(TID_GRAPHIC_STREAM, 0))));
    const std::unique_ptr<Graphic> added = Graphic::newFromBitmap(*m_model, L"n", wxBitmap(uniformImage(3, 2, {1, 1, 1})));
    EXPECT_EQ(added->hash(), sha1Of(dataOf(*added->item()->childAt(TID_GRAPHIC_STREAM, 0))));
    EXPECT_NE(added->hash(), converted->hash());
}

TEST_F(GraphicTest, ConversionFromTheFileIsOneStepThatUndoesWhole)
{
    // Earlier-layout data too short for its sizes and a stale stream child, both unusable.
    const kelm::String file = imageFile("convert.png", uniformImage(4, 3, {0, 0, 255}));
    const OB5_Item stored = storedBitmap(file, 2, 2, {1, 2, 3, 4, 5, 6, 7});
    // Three bytes are no image and too few for 2 x 2 raw pixels, so this child is passed over like
    // the item's own seven bytes.
    StorageItemValues(addChild(stored, TID_GRAPHIC_STREAM)).setData(3, "xyz");
    makeModel();
    // Taken before the graphic is made, as loading it is what changes the item.
    const StoredState before = storedState(*bitmapItem(0));
    recordUndo();
    const std::unique_ptr<Graphic> graphic = Graphic::fromItem(bitmapItem(0));
    ASSERT_TRUE(graphic->bitmap().IsOk());
    EXPECT_EQ(historyRows(m_history), std::vector<std::string>{"Convert Graphic"});
    const StoredState after = storedState(*bitmapItem(0));
    EXPECT_EQ(after.streams, 1);
    EXPECT_EQ(Bytes(after.firstStream.begin(), after.firstStream.begin() + 8), PngSignature);
    EXPECT_TRUE(after.own.empty());
    EXPECT_FALSE(bitmapItem(0)->hasValue(VID_DATA_SIZE));
    EXPECT_EQ(after.width, 2u) << "the sizes are not written";

    m_history.undo();
    // One undo brings back the old stream child, the seven own bytes and the sizes together; the
    // redo then has to give the converted state again.
    EXPECT_EQ(storedState(*bitmapItem(0)), before);
    m_history.redo();
    EXPECT_EQ(storedState(*bitmapItem(0)), after);
}

// A store cleans up whatever layout it finds. Two children, own data and the sizes 9 x 9 become
// one child and 3 x 2, the size of the picture that was loaded.
TEST_F(GraphicTest, StoreIsOneStepLeavingOneStreamChildAndTheSizes)
{
    // Two stream children (the first one good) and data of the earlier layout.
    const OB5_Item stored = storedBitmap(L"C:\\old name.png", 9, 9, {0x00, 0xF8, 0x00, 0xF8});
    const Bytes green = encoded(uniformImage(3, 2, {0, 255, 0}), wxBITMAP_TYPE_PNG);
    for (int i = 0; i < 2; ++i)
        StorageItemValues(addChild(stored, TID_GRAPHIC_STREAM)).setData(static_cast<std::uint32_t>(green.size()), green.data());
    makeModel();
    const std::unique_ptr<Graphic> graphic = Graphic::fromItem(bitmapItem(0));
    ASSERT_TRUE(graphic->bitmap().IsOk());
    const StoredState before = storedState(*bitmapItem(0));
    recordUndo();
    ASSERT_TRUE(graphic->store());
    EXPECT_EQ(historyRows(m_history), std::vector<std::string>{"Add Graphic"});
    SetupItem& item = *bitmapItem(0);
    EXPECT_EQ(item.childCount(TID_GRAPHIC_STREAM), 1);
    EXPECT_FALSE(item.hasValue(VID_DATA));
    EXPECT_FALSE(item.hasValue(VID_DATA_SIZE));
    // Two bytes, the width of the 16-bit values that hold the sizes.
    EXPECT_EQ(item.storedSize(VID_SIZEX), 2u);
    EXPECT_EQ(storedState(item).width, 3u);
    EXPECT_EQ(storedState(item).height, 2u);
    EXPECT_EQ(item.getString(VID_FILE_NAME), L"C:\\old name.png");
    const std::unique_ptr<Graphic> again = Graphic::fromItem(bitmapItem(0));
    EXPECT_EQ(rgbAt(again->bitmap().ConvertToImage(), 2, 1), (Rgb{0, 255, 0}));

    m_history.undo();
    // Both children, the own data and the old sizes return with a single undo.
    EXPECT_EQ(storedState(*bitmapItem(0)), before);
}

TEST_F(GraphicTest, NamesBeyondAsciiComeBackWhole)
{
    makeModel();
    // The last character lies beyond U+FFFF and takes two units in UTF-16, while the euro sign and
    // the umlaut take one. A store that cut or converted units one by one would spoil it.
    const kelm::String name = L"C:\\B\u00FCld \u20AC \U0001F600.png";
    const std::unique_ptr<Graphic> graphic = Graphic::newFromBitmap(*m_model, name, wxBitmap(uniformImage(1, 1, {0, 0, 0})));
    std::wstring stored;
    // Reads the stored text directly, so a mistake that writing and reading share in Graphic would
    // still show.
    ASSERT_TRUE(graphic->item()->getUtf16(VID_FILE_NAME, stored));
    EXPECT_EQ(kelm::String(stored), name);
    const std::unique_ptr<Graphic> again = Graphic::fromItem(graphic->item());
    EXPECT_EQ(again->file().path, name);
    EXPECT_EQ(again->file().fileName, L"B\u00FCld \u20AC \U0001F600.png");
}

TEST_F(GraphicTest, StoringAGraphicWithoutPictureKeepsWhatIsStored)
{
    // Stored data that does not decode (a format outside the four) and no file: the load
    // fails, and a store then must not throw the stored bytes away.
    const Bytes tiff = encoded(uniformImage(2, 2, {1, 2, 3}), wxBITMAP_TYPE_TIFF);
    const OB5_Item stored = storedBitmap(L"/nowhere/x.tif", -1, -1, {});
    StorageItemValues(addChild(stored, TID_GRAPHIC_STREAM)).setData(static_cast<std::uint32_t>(tiff.size()), tiff.data());
    makeModel();
    const std::unique_ptr<Graphic> graphic = Graphic::fromItem(bitmapItem(0));
    ASSERT_FALSE(graphic->bitmap().IsOk());
    // There is no picture to encode, so store() reports false and leaves the stream child as it
    // is.
    EXPECT_FALSE(graphic->store());
    EXPECT_EQ(storedState(*bitmapItem(0)).firstStream, tiff);
}

TEST_F(GraphicTest, TheOpaqueBitmapDropsAlphaAndKeepsColours)
{
    wxImage translucent = uniformImage(2, 1, {30, 60, 90});
    // InitAlpha makes all pixels opaque; only the right one is then made transparent.
    translucent.InitAlpha();
    translucent.SetAlpha(1, 0, 0);
    storedBitmap(L"alpha", -1, -1, encoded(translucent, wxBITMAP_TYPE_PNG));
    storedBitmap(L"opaque", -1, -1, encoded(uniformImage(2, 1, {30, 60, 90}), wxBITMAP_TYPE_PNG));
    // A GIF keeps its transparent pixel as alpha 0.
    storedBitmap(L"gif", -1, -1, giftest::writeGif(2, 1, {{30, 60, 90}, {0, 0, 0}}, {[] {
                                                       // Control{0, 1} means no delay and index 1 as the
                                                       // transparent one. The right pixel gets that index,
                                                       // so the GIF matches the translucent PNG stored
                                                       // above.
                                                       giftest::Frame frame = giftest::filledFrame(0, 0, 2, 1, 0, giftest::Control{0, 1});
                                                       frame.indexes[1] = 1;
                                                       return frame;
                                                   }()}));
    makeModel();
    for (int i = 0; i < 3; ++i) {
        const std::unique_ptr<Graphic> graphic = Graphic::fromItem(bitmapItem(i));
        ASSERT_TRUE(graphic->bitmap().IsOk()) << i;
        const wxImage image = graphic->bitmap().ConvertToImage();
        const wxImage opaque = graphic->opaqueBitmap().ConvertToImage();
        ASSERT_TRUE(graphic->opaqueBitmap().IsOk()) << i;
        // Dropping alpha must not touch the colour of the pixels that were visible, which the next
        // line checks.
        EXPECT_FALSE(opaque.HasAlpha()) << i;
        EXPECT_EQ(rgbAt(opaque, 0, 0), (Rgb{30, 60, 90})) << i;
        if (i == 1) {
            // The opaque PNG may come back with or without an alpha channel; both are fine as long
            // as the pixel is fully opaque.
            EXPECT_EQ(image.HasAlpha() ? image.GetAlpha(1, 0) : 255, 255);
        } else {
            ASSERT_TRUE(image.HasAlpha()) << i;
            EXPECT_EQ(image.GetAlpha(1, 0), 0) << i;
            EXPECT_EQ(image.GetAlpha(0, 0), 255) << i;
        }
    }
}

// Each entry damages a file that would decode otherwise. The load has to end in the plain error,
// with no exception, no partial picture and a size of 0 x 0.
TEST_F(GraphicTest, DamagedImageDataOfEveryFormatFailsTheLoad)
{
    const wxImage picture = uniformImage(16, 16, {10, 200, 30});
    const auto cut = [](Bytes bytes, std::size_t keep) {
        bytes.resize(keep);
        return bytes;
    };
    const Bytes bmp = encoded(picture, wxBITMAP_TYPE_BMP);
    const Bytes png = encoded(picture, wxBITMAP_TYPE_PNG);
    const Bytes gif = giftest::writeGif(16, 16, {{10, 200, 30}}, {giftest::filledFrame(0, 0, 16, 16, 0)});
    Bytes bmpLying = bmp;
    // The height is little-endian in bytes 22 to 25. Clearing byte 22 and setting byte 24 gives
    // 0x00010000, a claim of 65536 rows.
    bmpLying[22] = 0x00;   // a height of 0x10000 + 16 rows over the data of 16
    bmpLying[24] = 0x01;
    Bytes pngBadCrc = png;
    // The signature, length and type take 16 bytes and the header data 13, so the checksum starts
    // at byte 29. The header itself stays correct.
    pngBadCrc[29] ^= 0xFF;   // IHDR's CRC
    Bytes gifZeroScreen = gif;
    // The screen width follows the six bytes of signature and version; the height is left at 16.
    gifZeroScreen[6] = gifZeroScreen[7] = 0;
    // 54 bytes are the 14 of the BMP file header and the 40 of the info header, with no pixel
    // after them. The last 3 bytes of the GIF are its trailer, the end of the data blocks and one
    // byte of compressed data.
    const std::pair<const char*, Bytes> cases[] = {
        {"BMP cut short", cut(bmp, bmp.size() / 2)},
        {"BMP header only", cut(bmp, 54)},
        {"BMP lying about its height", bmpLying},
        {"PNG with a bad checksum", pngBadCrc},
        {"PNG signature only", cut(png, 8)},
        {"GIF cut short", cut(gif, gif.size() - 3)},
        {"GIF with a zero screen", gifZeroScreen},
        {"JPEG start marker only", {0xFF, 0xD8, 0xFF}},
    };
    // No sizes: nothing falls back to raw pixels; no file either.
    for (const auto& [what, bytes] : cases)
        storedBitmap(L"", -1, -1, bytes);
    makeModel();
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        std::unique_ptr<Graphic> graphic;
        ASSERT_NO_THROW(graphic = Graphic::fromItem(bitmapItem(i))) << cases[i].first;
        EXPECT_FALSE(graphic->bitmap().IsOk()) << cases[i].first;
        EXPECT_EQ(graphic->errorText(), L"Load failed") << cases[i].first;
        EXPECT_EQ(graphic->size(), wxSize(0, 0)) << cases[i].first;
    }
}

// Replacing works without an item: the picture and the path change in memory, and the setup gains
// nothing.
TEST_F(GraphicTest, ATemporaryGraphicIsReplacedWithoutWritingAnything)
{
    makeModel();
    const kelm::String file = imageFile("other.png", uniformImage(3, 2, {4, 4, 4}));
    const std::unique_ptr<Graphic> temporary = Graphic::temporaryFromBitmap(L"first", wxBitmap(uniformImage(1, 1, {0, 0, 0})));
    temporary->replace(file);
    EXPECT_FALSE(temporary->item());
    EXPECT_EQ(temporary->file().path, file);
    EXPECT_EQ(temporary->size(), wxSize(3, 2));
    EXPECT_EQ(m_model->setupItem()->childCount(TID_BITMAP), 0);
}

// Both operations make several changes to the graphic and its users. Inside a caller's macro they
// add no rows of their own, and one undo takes all of them back.
TEST_F(UsedGraphicTest, ReplaceAndRemoveUndoInTheCallersStep)
{
    const StoredState before = storedState(*bitmapItem(0));
    m_model->beginUndoMacro(kelm::String(L"Replace graphic"));
    m_graphic->replace(m_newFile);
    m_model->endUndoMacro();
    EXPECT_EQ(historyRows(m_history), std::vector<std::string>{"Replace graphic"});
    m_history.undo();
    EXPECT_EQ(bitmapItem(0)->getString(VID_FILE_NAME), m_oldFile);
    EXPECT_EQ(bitmapItem(0)->childCount(TID_TEMPLATE_FILE), 1);
    // Name, template child, stored picture and sizes are all back, so the item is the same as
    // before the replacement.
    EXPECT_EQ(storedState(*bitmapItem(0)), before);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(referencedFile(i), m_oldFile) << i;

    m_model->beginUndoMacro(kelm::String(L"Delete graphics"));
    m_graphic->remove();
    m_model->endUndoMacro();
    EXPECT_EQ(m_model->setupItem()->childCount(TID_BITMAP), 0);
    m_history.undo();
    // Checked as fatal, because the loop below needs the restored item. Undoing the removal must
    // also bring back the gauges' references, and they must lead to it again.
    ASSERT_EQ(m_model->setupItem()->childCount(TID_BITMAP), 1);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(gauge(i)->getReference(GraphicReference), bitmapItem(0)) << i;
}
