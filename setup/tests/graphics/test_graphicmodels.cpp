// The graphic models over a new setup with the channel and graphic companions installed: the
// bitmap list and its source cache, the setup's graphic look-ups, rescaled copies, the list of
// bitmaps and graphic selectors, and the plain list the choice dialog fills.
#include "graphics/setup_graphicmodels.h"

#include "support/test_channelcompanionfixture.h"
#include "support/test_setupchannelfixture.h"

#include "channels/setup_channelfiltermodel.h"

#include "storage_ids.h"

#include "testsupport.h"
#include "testsupport_kelm.h"

#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using testsupport::thrownMessage;

namespace {

// The channel model and both graphic models as the companions of every setup made meanwhile.
class GraphicModelsCompanions
{
public:
    // The member below is constructed before this body runs, so the channel companion is already
    // in place when the graphic companions are installed.
    GraphicModelsCompanions() { installGraphicModelCompanions(); }

private:
    ScopedChannelCompanion m_channels;
};

// Makes a bitmap of one flat colour. Calls with the same size and red value give equal pixels, so
// tests that need different pictures vary the size.
wxBitmap filledBitmap(int width, int height, unsigned char red = 200)
{
    // Passing false skips clearing the pixel data, which is then undefined until it is written.
    // The rectangle in the next call therefore has to cover the whole image.
    wxImage image(width, height, false);
    image.SetRGB(wxRect(0, 0, width, height), red, 10, 10);
    return wxBitmap(image);
}

// What a model announced, in order, while the recorder lives.
class GraphicModelsHeard
{
public:
    // Has to be spelled out, because declaring the copy constructor suppresses the implicit
    // default one.
    GraphicModelsHeard() = default;
    // The connected callbacks capture this, so a copy would hold connections that still write into
    // the first recorder's events.
    GraphicModelsHeard(const GraphicModelsHeard&) = delete;
    GraphicModelsHeard& operator=(const GraphicModelsHeard&) = delete;
    // Ends the connections before the events vector goes away, since the callbacks reach it
    // through a raw this. Declare a recorder after the model it listens to, so that it is
    // destroyed first.
    ~GraphicModelsHeard()
    {
        for (kelm::SignalConnection& connection : m_connections)
            connection.disconnect();
    }

    // Records two signals only: changes and row insertions. Other signals of the model leave no
    // trace in events, so an empty list does not prove the model was silent. Calling it for
    // several models would mix their entries in one list.
    void listen(kelm::Model& model)
    {
        m_connections.emplace_back(
            model.changed.connect([this](const kelm::ModelSelection& selection, const kelm::Model*) {
                // A change with an empty selection means the whole model, and is written as
                // "reset"; one that names indexes is written as "changed".
                events.push_back(selection.isEmpty() ? "reset" : "changed");
            }));
        // Both bounds are written and both are inclusive, so one row appended to an empty model
        // reads "inserted 0-0".
        m_connections.emplace_back(model.rowsInserted.connect([this](const kelm::ModelIndex&, int first, int last) {
            events.push_back("inserted " + std::to_string(first) + "-" + std::to_string(last));
        }));
    }

    // Public so that a test can clear it after its preparations and then compare only what
    // follows.
    std::vector<std::string> events;

private:
    std::vector<kelm::SignalConnection> m_connections;
};

// Keeps the companions installed for the length of a test and gives short ways to the models of
// the current setup. The helpers that add graphics go through edit, so that each addition can be
// undone on its own.
class GraphicModelsTest : public SetupChannelTest
{
protected:
    // Runs once per suite, and again for the suite derived from this one. The PNG handler stands
    // for the whole set: when it is found, the handlers are not registered a second time.
    static void SetUpTestSuite()
    {
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
            wxInitAllImageHandlers();
    }

    // The order of construction matters here: first the base with its own setup, then the members
    // with the companions, and this body last. Only a setup made from here on gets the graphic
    // models.
    GraphicModelsTest()
    {
        // The fixture's setup was made before the companions were installed.
        useSetup(newSetupModel(DisplayType));
    }

    // Dereferences without a check, so it may only be used on a setup that has the companion;
    // graphicModelOf gives null for one without.
    GraphicModel& graphics() { return *graphicModelOf(model()); }
    GraphicInputModel& inputs() { return *graphicInputModelOf(model()); }

    // A new graphic of the setup, as one undo step.
    kelm::GuardedPtr<GraphicSource> addBitmap(const char* name, int width = 32, int height = 32)
    {
        // The Graphic made here is dropped when the function returns. What the caller gets is the
        // source the model keeps for the same item, held by a guard that turns null once the model
        // lets that source go.
        std::unique_ptr<Graphic> graphic =
            edit([&] { return Graphic::newFromBitmap(model(), kelm::String::fromUtf8(name), filledBitmap(width, height)); });
        return graphics().sourceForItem(graphic->item());
    }

    // Writes a PNG into the test's temporary directory and returns its full path. The path, not
    // the short name, is what the graphic is later stored under when no name is given.
    kelm::String imageFile(const std::string& name, int width, int height)
    {
        const std::filesystem::path path = m_files / name;
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_TRUE(filledBitmap(width, height).ConvertToImage().SaveFile(path.string(), wxBITMAP_TYPE_PNG));
        return kelm::String::fromUtf8(path.string());
    }

    // Takes the common base, so the bitmap list, the combined list and the plain list can all be
    // compared by it. It reads nameAt, the whole stored name, which can differ from the display
    // text.
    std::vector<std::string> names(const GraphicSourceModel& list)
    {
        std::vector<std::string> result;
        for (int row = 0; row < list.rowCount(); ++row)
            result.push_back(list.nameAt(row).toUtf8());
        return result;
    }

    // Counts the items in the setup itself, so it shows what was really stored, whatever the
    // models have cached.
    int bitmapCount() { return setupItem().childCount(TID_BITMAP); }

    GraphicModelsCompanions m_companions;
    testsupport::TempDir m_files;
};

TEST_F(GraphicModelsTest, ANewSetupHasAnEmptyBitmapGroupAndBothModels)
{
    ASSERT_NE(graphicModelOf(model()), nullptr);
    ASSERT_NE(graphicInputModelOf(model()), nullptr);
    EXPECT_NE(setupItem().childGroup(TID_BITMAP, false), nullptr);
    EXPECT_EQ(graphics().rowCount(), 0);
    EXPECT_EQ(graphics().columnCount(kelm::ModelIndex::invalid()), 1);
    // The graphic model answers with itself, while the input model answers with the graphic model
    // it builds on.
    EXPECT_EQ(&graphics().graphicModel(), &graphics());
    EXPECT_EQ(&inputs().graphicModel(), &graphics());
    // With no rows, 0 is already past the end. Rows outside the range give a null source, an empty
    // name or an invalid bitmap instead of an error.
    EXPECT_FALSE(graphics().sourceAt(0));
    EXPECT_FALSE(graphics().sourceAt(-1));
    EXPECT_TRUE(graphics().nameAt(0).empty());
    EXPECT_FALSE(graphics().thumbnailAt(0, wxSize(16, 16)).IsOk());
}

// Checks that row, item, source and index lead to one another, and that asking by different ways
// gives the identical source object, not an equal one.
TEST_F(GraphicModelsTest, RowsListTheBitmapsAndMakeEachSourceOnce)
{
    addBitmap("one.png");
    addBitmap("two.png", 20, 10);
    addBitmap("three.png");
    ASSERT_EQ(graphics().rowCount(), 3);
    EXPECT_EQ(names(graphics()), (std::vector<std::string>{"one.png", "two.png", "three.png"}));

    const kelm::GuardedPtr<GraphicSource> second = graphics().sourceAt(1);
    ASSERT_TRUE(second);
    EXPECT_EQ(graphics().sourceAt(1).get(), second.get());
    EXPECT_EQ(graphics().sourceForItem(graphics().itemAtRow(1)).get(), second.get());
    EXPECT_EQ(graphics().rowOfItem(second->item()), 1);
    EXPECT_EQ(graphics().indexOfSource(second.get()).row(), 1);
    EXPECT_FALSE(graphics().indexOfSource(nullptr).isValid());
    EXPECT_EQ(graphics().displayText(kelm::ModelIndex(1, 0), kelm::ValueRole::DisplayText).toUtf8(), "two.png");
    // The thumbnail keeps the proportions: 20x10 fitted into 10x10 is scaled by one half, giving
    // 10x5.
    EXPECT_EQ(graphics().thumbnailAt(1, wxSize(10, 10)).GetSize(), wxSize(10, 5));
    EXPECT_FALSE(graphics().isInputRow(1));
    EXPECT_EQ(graphics().graphicAt(1)->size(), wxSize(20, 10));

    // Items that are no bitmaps of this setup have no source.
    EXPECT_FALSE(graphics().sourceForItem(nullptr));
    // The setup's root item belongs to the right setup but is no bitmap, so it has to be refused
    // by kind and not only by owner.
    EXPECT_FALSE(graphics().sourceForItem(kelm::RCPtr<SetupItem>(model().setupItem().get())));
    EXPECT_EQ(graphics().rowOfItem(nullptr), -1);
    EXPECT_EQ(graphics().rowOfItem(kelm::RCPtr<SetupItem>(model().setupItem().get())), -1);
}

TEST_F(GraphicModelsTest, NamesCompareExactlyAndTheFirstOfTwoEqualNamesWins)
{
    addBitmap("logo.png");
    addBitmap("same.png", 8, 8);
    addBitmap("same.png", 16, 16);
    // Two graphics may share a name. "same.png" is at rows 1 and 2, and the search stops at row 1.
    EXPECT_EQ(graphics().indexOfName(L"same.png").row(), 1);
    EXPECT_EQ(graphics().findSourceByName(L"same.png").get(), graphics().sourceAt(1).get());
    // Each candidate misses in one way: case of the stem, a trailing space, no extension, nothing
    // at all, case of the extension. None may be normalised into a match.
    for (const wchar_t* other : {L"Logo.png", L"logo.png ", L"logo", L"", L"logo.PNG"}) {
        EXPECT_FALSE(graphics().indexOfName(other).isValid()) << kelm::String(other).toUtf8();
        EXPECT_FALSE(graphics().findSourceByName(other)) << kelm::String(other).toUtf8();
    }
}

TEST_F(GraphicModelsTest, SetupLookUpsAnswerThroughTheGraphicModel)
{
    // The look-ups on the setup have to return the very source the graphic model caches, so the
    // pointers are compared and not the names.
    const kelm::GuardedPtr<GraphicSource> logo = addBitmap("logo.png");
    EXPECT_EQ(model().findGraphic(L"logo.png").get(), logo.get());
    EXPECT_FALSE(model().findGraphic(L""));
    EXPECT_FALSE(model().findGraphic(L"other.png"));
    EXPECT_EQ(model().graphicOf(logo->item()).get(), logo.get());
    EXPECT_FALSE(model().graphicOf(nullptr));
    EXPECT_FALSE(model().graphicOf(kelm::RCPtr<SetupItem>(model().setupItem().get())));
}

TEST_F(GraphicModelsTest, GraphicForFileLoadsAPathOnceAndClosesItsBracketOnFailure)
{
    const kelm::String path = imageFile("picture.png", 12, 6);
    const kelm::GuardedPtr<GraphicSource> first = edit([&] { return model().graphicForFile(path); });
    ASSERT_TRUE(first);
    // The second request for the path returns the source already made. Were the file loaded again,
    // the count below would be 2.
    const kelm::GuardedPtr<GraphicSource> second = edit([&] { return model().graphicForFile(path); });
    EXPECT_EQ(second.get(), first.get());
    EXPECT_EQ(bitmapCount(), 1);
    EXPECT_EQ(graphics().nameAt(0), path);
    EXPECT_EQ(first->graphicAt(0)->size(), wxSize(12, 6));

    const kelm::String missing = kelm::String::fromUtf8((m_files / "missing.png").string());
    // The exception passes through edit before it is caught, so the edit step is also unwound when
    // the checks below run.
    const kelm::String message = thrownMessage([&] { edit([&] { return model().graphicForFile(missing); }); });
    EXPECT_EQ(message.toUtf8().rfind("Failed to load image from file", 0), 0u) << message.toUtf8();
    // The insertion bracket has to be closed on the error path too; otherwise the setup would go
    // on reporting an insertion that never finished.
    EXPECT_FALSE(model().isInserting());
    EXPECT_EQ(bitmapCount(), 1);
}

TEST_F(GraphicModelsTest, AddGraphicFromFileNamesTheGraphicAndClosesItsBracket)
{
    const kelm::String path = imageFile("file.png", 4, 4);
    // The second argument replaces the path as the stored name, so the graphic is found as
    // "named.png".
    const kelm::GuardedPtr<GraphicSource> named = edit([&] { return graphics().addGraphicFromFile(path, L"named.png"); });
    ASSERT_TRUE(named);
    EXPECT_EQ(named->fullName().toUtf8(), "named.png");
    EXPECT_EQ(graphics().findSourceByName(L"named.png").get(), named.get());
    EXPECT_FALSE(model().isInserting());

    // The added suffix makes a path that does not exist, so the load fails. The row count stays at
    // the one graphic added before.
    EXPECT_FALSE(thrownMessage([&] { edit([&] { return graphics().addGraphicFromFile(path + L".none", L""); }); }).empty());
    EXPECT_FALSE(model().isInserting());
    EXPECT_EQ(graphics().rowCount(), 1);
    // The others add nothing.
    EXPECT_FALSE(inputs().addGraphicFromFile(path, L""));
}

TEST_F(GraphicModelsTest, ATemporaryGraphicJoinsTheSetupInsideTheModelsSource)
{
    std::unique_ptr<Graphic> temporary = Graphic::temporaryFromBitmap(L"temp.png", filledBitmap(5, 5));
    // Taken before the move, which leaves the unique_ptr empty. It lets the test show that the
    // temporary object itself ends up in the source, not a copy of it.
    Graphic* const kept = temporary.get();
    const kelm::GuardedPtr<GraphicSource> source =
        edit([&] { return graphics().addTemporaryGraphic(std::move(temporary)); });
    ASSERT_TRUE(source);
    EXPECT_EQ(source->graphicAt(0).get(), kept);
    EXPECT_EQ(graphics().rowCount(), 1);
    EXPECT_EQ(graphics().sourceAt(0).get(), source.get());
    EXPECT_FALSE(model().isInserting());
}

TEST_F(GraphicModelsTest, ABitmapRemovedByUndoLosesItsSourceAndRedoMakesAFreshOne)
{
    addBitmap("keep.png");
    // Each addBitmap is a step of its own, so the single undo below takes back this bitmap and
    // leaves "keep.png".
    const kelm::GuardedPtr<GraphicSource> removed = addBitmap("removed.png");
    ASSERT_TRUE(removed);
    m_history.undo();
    // The guard turns null because the source was destroyed together with its row; a plain pointer
    // would be left dangling here.
    EXPECT_FALSE(removed);
    EXPECT_EQ(graphics().rowCount(), 1);
    EXPECT_TRUE(graphics().sourceAt(0));
    m_history.redo();
    ASSERT_EQ(graphics().rowCount(), 2);
    // The source has to be asked for again after the redo: the old guard does not come back to
    // life, although the row has its former name and picture.
    const kelm::GuardedPtr<GraphicSource> fresh = graphics().sourceAt(1);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->fullName().toUtf8(), "removed.png");
    ASSERT_TRUE(fresh->graphicAt(0));
    EXPECT_TRUE(fresh->graphicAt(0)->bitmap().IsOk());
}

// Someone may hold on to a cached graphic while its item gets a new picture. The object has to
// stay the same and take over the new content.
TEST_F(GraphicModelsTest, APictureRewrittenUnderneathIsReloadedIntoTheCachedSource)
{
    const kelm::GuardedPtr<GraphicSource> source = addBitmap("changing.png", 10, 10);
    const kelm::GuardedPtr<Graphic> cached = source->graphicAt(0);
    // A copy of the text, since the same graphic is asked for its hash again after the
    // replacement.
    const std::string before = cached->hash();

    const kelm::String replacement = imageFile("bigger.png", 30, 20);
    // The replacement goes through a separate Graphic made from the item, so the cached one can
    // only learn of it from the setup's change event.
    edit([&] { Graphic::fromItem(source->item())->replace(replacement); });
    ASSERT_TRUE(source);
    EXPECT_EQ(source->graphicAt(0).get(), cached.get());
    EXPECT_EQ(cached->size(), wxSize(30, 20));
    EXPECT_NE(cached->hash(), before);
}

// The new name is built from the stem, the size and the extension, with a counter added while the
// name is taken. The copy also keeps a template child with the name of its source and the settings
// used.
TEST_F(GraphicModelsTest, RescaledCopiesGetFreeNamesAndRememberTheirSource)
{
    const kelm::GuardedPtr<GraphicSource> logo = addBitmap("logo.png", 64, 64);
    const kelm::GuardedPtr<GraphicSource> dotted = addBitmap("a.b.png", 64, 64);
    // The values are chosen to differ from one another, with a shape unlike the square source, so
    // that a mixed-up or lost setting shows when they are read back.
    GraphicResizeSettings settings;
    settings.width = 100;
    settings.height = 50;
    settings.transparent = false;
    settings.scaleX = 0.5;

    std::vector<std::string> made;
    for (int i = 0; i < 3; ++i)
        made.push_back(graphics().addRescaledGraphic(settings, logo)->fullName().toUtf8());
    made.push_back(graphics().addRescaledGraphic(settings, dotted)->fullName().toUtf8());
    // The same request made three times gives the plain name, then -1, then -2, placed before the
    // extension. For "a.b.png" the stem ends at the first dot and the extension starts at the last
    // one, which gives "a-100x50.png".
    EXPECT_EQ(made, (std::vector<std::string>{"logo-100x50.png", "logo-100x50-1.png", "logo-100x50-2.png",
                                              "a-100x50.png"}));

    const kelm::GuardedPtr<GraphicSource> copy = graphics().findSourceByName(L"logo-100x50-1.png");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->graphicAt(0)->size(), wxSize(100, 50));
    // The template child is what ties the copy to its source, so both the source's name and every
    // compared setting have to survive the round trip through the item.
    const kelm::RCPtr<SetupItem> templateItem = copy->item()->childAt(TID_TEMPLATE_FILE, 0);
    ASSERT_NE(templateItem, nullptr);
    EXPECT_EQ(templateItem->getString(VID_FILE_NAME).toUtf8(), "logo.png");
    GraphicResizeSettings stored;
    stored.readFromItem(*templateItem);
    EXPECT_EQ(stored, settings);
}

TEST_F(GraphicModelsTest, OneUndoRemovesEverythingARescaleAdded)
{
    const kelm::GuardedPtr<GraphicSource> logo = addBitmap("logo.png", 64, 64);
    const int stepsBefore = m_history.rowCount();
    GraphicResizeSettings settings;
    settings.width = 10;
    settings.height = 20;
    // Called without edit on purpose: addRescaledGraphic opens its own undo step, and the count
    // below would differ if the bitmap and its template were recorded separately.
    const kelm::GuardedPtr<GraphicSource> copy = graphics().addRescaledGraphic(settings, logo);
    ASSERT_TRUE(copy);
    ASSERT_EQ(m_history.rowCount(), stepsBefore + 1);
    EXPECT_EQ(history().back(), "Add Rescaled Graphic");

    m_history.undo();
    EXPECT_EQ(bitmapCount(), 1);
    // Undo takes away the copy and its source, but the source of the original stays the same
    // object.
    EXPECT_FALSE(copy);
    EXPECT_FALSE(graphics().findSourceByName(L"logo-10x20.png"));
    EXPECT_EQ(graphics().sourceAt(0).get(), logo.get());
}

TEST_F(GraphicModelsTest, RescalingASourceWithoutPictureAddsNothing)
{
    const int stepsBefore = m_history.rowCount();
    GraphicResizeSettings settings;
    settings.width = 10;
    settings.height = 10;
    // There are two ways to have no picture: a guard that points to nothing, and the null source,
    // which is an object. Both have to end in the same message.
    for (const kelm::GuardedPtr<GraphicSource>& source : {kelm::GuardedPtr<GraphicSource>(), GraphicSource::nullSource()}) {
        EXPECT_EQ(thrownMessage([&] { graphics().addRescaledGraphic(settings, source); }).toUtf8(),
                  "Invalid bitmap passed to Graphic::newFromBitmap");
    }
    EXPECT_EQ(bitmapCount(), 0);
    // A failed call may not leave an empty step in the history, since the user would then undo
    // something that changed nothing.
    EXPECT_EQ(m_history.rowCount(), stepsBefore);
    EXPECT_FALSE(model().isInserting());
}

TEST_F(GraphicModelsTest, ARescaleToNoSizeAddsNothingAndLeavesNoStep)
{
    const kelm::GuardedPtr<GraphicSource> logo = addBitmap("logo.png", 16, 16);
    const int stepsBefore = m_history.rowCount();
    struct Case
    {
        // Zero is tried for each side on its own and a negative width once, because one bad side
        // is enough to make the bitmap invalid.
        int width, height;
    } cases[] = {{0, 10}, {10, 0}, {-5, 5}};
    for (const Case& c : cases) {
        GraphicResizeSettings settings;
        settings.width = c.width;
        settings.height = c.height;
        EXPECT_EQ(thrownMessage([&] { graphics().addRescaledGraphic(settings, logo); }).toUtf8(),
                  "Invalid bitmap passed to Graphic::newFromBitmap")
            << c.width << "x" << c.height;
    }
    // The one bitmap left is the original, so none of the three attempts stored anything.
    EXPECT_EQ(bitmapCount(), 1);
    EXPECT_EQ(m_history.rowCount(), stepsBefore);
    EXPECT_FALSE(model().isInserting());
}

TEST_F(GraphicModelsTest, ClosingTheSetupDropsEverySource)
{
    const kelm::GuardedPtr<GraphicSource> source = addBitmap("gone.png");
    ASSERT_TRUE(source);
    // Closing has to destroy the cached sources at once, not later with the model object: the
    // guard is checked while the setup is still held by the fixture.
    model().close();
    EXPECT_FALSE(source);
}

TEST_F(GraphicModelsTest, ASetupWithoutGraphicModelFindsNothingAndRefusesToLoad)
{
    // The factories are global and read when a setup is made. They are put back right after the
    // bare setup exists and before any check, so a failing check cannot spoil the tests that
    // follow.
    const SetupCompanionFactories saved = setupCompanionFactories();
    setupCompanionFactories().graphicModel = nullptr;
    const std::shared_ptr<SetupModel> bare = newSetupModel(DisplayType);
    setupCompanionFactories() = saved;

    EXPECT_EQ(graphicModelOf(*bare), nullptr);
    // Only the graphic factory was taken out, yet there is no input model either: it cannot exist
    // without the graphic model it builds on.
    EXPECT_EQ(graphicInputModelOf(*bare), nullptr);
    EXPECT_FALSE(bare->findGraphic(L"logo.png"));
    EXPECT_FALSE(bare->graphicOf(kelm::RCPtr<SetupItem>(bare->setupItem().get())));
    // A real, readable picture, so the exception can only come from the missing model and not from
    // the file.
    const kelm::String path = imageFile("unused.png", 2, 2);
    EXPECT_EQ(thrownMessage([&] { bare->graphicForFile(path); }).toUtf8(), "Graphic model not created yet.");
    EXPECT_FALSE(bare->isInserting());
    EXPECT_EQ(bare->setupItem()->childCount(TID_BITMAP), 0);
}

TEST_F(GraphicModelsTest, AValueChangeResetsTheModelOnlyWhenThePictureChanged)
{
    const kelm::GuardedPtr<GraphicSource> source = addBitmap("picture.png", 10, 10);
    const kelm::RCPtr<SetupItem> item = source->item();
    const kelm::GuardedPtr<Graphic> cached = source->graphicAt(0);
    const kelm::String replacement = imageFile("replacement.png", 30, 20);
    GraphicModelsHeard heard;
    // Listening starts after the source and the replacement file are made, so the insertion of the
    // bitmap is not among the events.
    heard.listen(graphics());

    // The events are held back inside the step: the model is told by hand, so that only its
    // own answer to the value change is heard.
    graphics().onSetupNodeEvent(SetupNodeEvent(item.get(), NODE_ITEM | NODE_VALUE_CHANGED));
    // The value changed in name only: the stored picture is still the one the cached graphic
    // shows, so no view has to redraw.
    EXPECT_TRUE(heard.events.empty()) << "same picture: nothing to draw again";
    edit([&] {
        Graphic::fromItem(item)->replace(replacement);
        // Drops whatever the replacement itself may have caused, so that exactly one reset can be
        // put down to the next call.
        heard.events.clear();
        graphics().onSetupNodeEvent(SetupNodeEvent(item.get(), NODE_ITEM | NODE_VALUE_CHANGED));
        EXPECT_EQ(heard.events, (std::vector<std::string>{"reset"})) << "a new picture";
        EXPECT_EQ(cached->size(), wxSize(30, 20));
    });
    ASSERT_TRUE(source);
    EXPECT_EQ(source->graphicAt(0).get(), cached.get());

    // An item without a cached source is left alone: no source is made for it.
    const std::unique_ptr<Graphic> other =
        edit([&] { return Graphic::newFromBitmap(model(), L"other.png", filledBitmap(4, 4)); });
    // Adding the bitmap was heard as well, so the list is emptied before the event under test.
    heard.events.clear();
    graphics().onSetupNodeEvent(SetupNodeEvent(other->item().get(), NODE_ITEM | NODE_VALUE_CHANGED));
    EXPECT_TRUE(heard.events.empty());
}

TEST_F(GraphicModelsTest, AGroupRemovalDropsOnlyTheSourcesOfDetachedBitmaps)
{
    const kelm::GuardedPtr<GraphicSource> first = addBitmap("first.png");
    const kelm::GuardedPtr<GraphicSource> second = addBitmap("second.png");
    const kelm::GuardedPtr<GraphicSource> third = addBitmap("third.png");
    GraphicResizeSettings settings;
    settings.width = 8;
    settings.height = 8;
    // Makes "third-8x8.png" as a fourth bitmap with a template child, which gives the next step
    // something to remove below a bitmap.
    const kelm::GuardedPtr<GraphicSource> copy = graphics().addRescaledGraphic(settings, third);
    ASSERT_TRUE(copy);

    // A removal below a bitmap (its template child) detaches no bitmap.
    edit([&] { copy->item()->childAt(TID_TEMPLATE_FILE, 0)->removeFromParent(); });
    EXPECT_TRUE(copy);
    EXPECT_TRUE(first && second && third);

    // Both removals share one step, and the removed rows are not adjacent. The model has to check
    // each cached source by its item; dropping all of them, or a range of rows, would also lose
    // "second.png".
    edit([&] {
        first->item()->removeFromParent();
        third->item()->removeFromParent();
    });
    EXPECT_FALSE(first);
    EXPECT_FALSE(third);
    EXPECT_TRUE(second);
    // The copy outlives the bitmap it was scaled from, as it has its own item and its own picture.
    EXPECT_TRUE(copy);
    EXPECT_EQ(names(graphics()), (std::vector<std::string>{"second.png", "third-8x8.png"}));
    EXPECT_EQ(graphics().sourceAt(0).get(), second.get());
}

TEST_F(GraphicModelsTest, RescaledNamesUseOnlyTheLastComponentOfTheStoredName)
{
    // The directory has a dot of its own. Were the path not cut off first, the stem would end
    // inside "pics.v2" and the name would come out wrong.
    const kelm::GuardedPtr<GraphicSource> dotted = addBitmap("pics.v2/a.b.png", 16, 16);
    // No extension at all: the dot in the directory may not be taken for one, so the copy is
    // called "logo-100x50" and the counter simply goes at the end.
    const kelm::GuardedPtr<GraphicSource> bare = addBitmap("pics.v2/logo", 16, 16);
    GraphicResizeSettings settings;
    settings.width = 100;
    settings.height = 50;
    const kelm::GuardedPtr<GraphicSource> first = graphics().addRescaledGraphic(settings, dotted);
    const kelm::GuardedPtr<GraphicSource> second = graphics().addRescaledGraphic(settings, bare);
    const kelm::GuardedPtr<GraphicSource> third = graphics().addRescaledGraphic(settings, bare);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->fullName().toUtf8(), "a-100x50.png");
    EXPECT_EQ(second->fullName().toUtf8(), "logo-100x50");
    EXPECT_EQ(third->fullName().toUtf8(), "logo-100x50-1");
    EXPECT_EQ(first->item()->childAt(TID_TEMPLATE_FILE, 0)->getString(VID_FILE_NAME).toUtf8(), "pics.v2/a.b.png")
        << "the template remembers the whole stored name";
    // The name can also be asked for without adding a graphic; the source name need not belong to
    // a bitmap of the setup.
    EXPECT_EQ(graphics().rescaledName(L"x/logo.png", 3, 4).toUtf8(), "logo-3x4.png");
}

// A gauge can refer to a bitmap and to a selector at once. fromGaugeItem is handed just the item,
// so it has to reach the models through the setup the item belongs to.
TEST_F(GraphicModelsTest, TheGaugeChoiceIsReadThroughTheSetupsOwnModels)
{
    const kelm::GuardedPtr<GraphicSource> logo = addBitmap("logo.png");
    const kelm::RCPtr<SetupItem> gear = output("Gear", 10);
    const kelm::RCPtr<SetupItem> gauge =
        edit([&] { return kelm::RCPtr<SetupItem>(setupItem().appendChild(TID_GAUGE).get()); });
    edit([&] {
        // Both references are set together, so the first answer shows which one takes precedence.
        gauge->setReference(GraphicSourceInputRef, VID_NAME, *gear);
        gauge->setReference(GraphicSourceGraphicRef, VID_FILE_NAME, *logo->item());
    });
    EXPECT_EQ(GraphicSource::fromGaugeItem(gauge).get(), logo.get()) << "reference 69 first";

    edit([&] { gauge->removeReference(GraphicSourceGraphicRef); });
    const kelm::GuardedPtr<GraphicSource> input = GraphicSource::fromGaugeItem(gauge);
    ASSERT_TRUE(input);
    // Compared by pointer: the gauge has to share the source the input model caches, not get a
    // second one for the same channel.
    EXPECT_EQ(input.get(), inputs().sourceForItem(gear).get()) << "then reference 1, the cached input source";
    EXPECT_EQ(input->name().toUtf8(), "Gear");
}

// ---- the bitmaps followed by the graphic selectors ----

class GraphicInputModelsTest : public GraphicModelsTest
{
protected:
    // Gives the output the extra argument that makes it show up among the selectors; an output
    // made without it is not listed.
    kelm::RCPtr<SetupItem> selector(const char* name) { return output(name, 10); }
};

TEST_F(GraphicInputModelsTest, BitmapRowsComeFirstThenTheSelectorChannels)
{
    addBitmap("a.png");
    const kelm::GuardedPtr<GraphicSource> defaultGraphic = addBitmap("b.png", 16, 8);
    addBitmap("c.png");
    const kelm::RCPtr<SetupItem> first = selector("Gear");
    const kelm::RCPtr<SetupItem> second = selector("Mode");
    // An ordinary output, which has to stay out of the list: three bitmaps and two selectors make
    // five rows.
    output("Plain");

    ASSERT_EQ(inputs().rowCount(), 5);
    EXPECT_EQ(names(inputs()), (std::vector<std::string>{"a.png", "b.png", "c.png", "Gear", "Mode"}));
    EXPECT_EQ(inputs().columnCount(kelm::ModelIndex::invalid()), 1);
    EXPECT_EQ(inputs().columnTitle(0, kelm::ModelIndex::invalid()).toUtf8(), "Graphic/Input");
    EXPECT_EQ(inputs().flags(kelm::ModelIndex(4, 0)), 5);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(inputs().isInputRow(row), row >= 3) << row;
    // A row past the end is no input row, even though it lies behind the first selector.
    EXPECT_FALSE(inputs().isInputRow(5));

    EXPECT_EQ(inputs().itemAt(1), graphics().itemAtRow(1));
    EXPECT_EQ(inputs().itemAt(3), first);
    EXPECT_EQ(inputs().itemAt(4), second);
    EXPECT_EQ(inputs().itemAt(5), nullptr);
    EXPECT_EQ(inputs().itemAt(-1), nullptr);
    // For bitmap rows the input model passes on the graphic model's source, so both lists share
    // one object for each bitmap.
    EXPECT_EQ(inputs().sourceAt(1).get(), graphics().sourceAt(1).get());

    const kelm::GuardedPtr<GraphicSource> gear = inputs().sourceAt(3);
    ASSERT_TRUE(gear);
    EXPECT_TRUE(gear->isInput());
    EXPECT_EQ(inputs().sourceForItem(first).get(), gear.get());
    EXPECT_EQ(inputs().indexOfName(L"Mode").row(), 4);
    EXPECT_EQ(inputs().displayText(kelm::ModelIndex(3, 0), kelm::ValueRole::DisplayText).toUtf8(), "Gear");

    // A selector's thumbnail is the graphic of its default entry.
    EXPECT_FALSE(inputs().thumbnailAt(3, wxSize(16, 16)).IsOk());
    // Entry 0 serves as the default. Its 16x8 graphic already fits the 16x16 box, so the thumbnail
    // keeps that size.
    edit([&] { gear->asInput()->setGraphicAt(0, defaultGraphic->graphicAt(0)); });
    EXPECT_EQ(inputs().thumbnailAt(3, wxSize(16, 16)).GetSize(), wxSize(16, 8));
}

TEST_F(GraphicInputModelsTest, OnlyBitmapsAndChannelsOfThisSetupHaveSources)
{
    const kelm::RCPtr<SetupItem> gear = selector("Gear");
    EXPECT_FALSE(inputs().sourceForItem(nullptr));
    EXPECT_FALSE(inputs().sourceForItem(kelm::RCPtr<SetupItem>(model().setupItem().get())));
    // A second setup of the same kind, so its output differs from a valid channel in nothing but
    // the setup it belongs to.
    const std::shared_ptr<SetupModel> other = newSetupModel(DisplayType);
    const kelm::RCPtr<SetupItem> foreign(other->setupItem()->childAt(TID_OUTPUT, 0).get());
    ASSERT_NE(foreign, nullptr);
    EXPECT_FALSE(inputs().sourceForItem(foreign));
    EXPECT_TRUE(inputs().sourceForItem(gear));
}

TEST_F(GraphicInputModelsTest, ARemovedSelectorLosesItsSourceAndTheModelResets)
{
    const kelm::RCPtr<SetupItem> gear = selector("Gear");
    selector("Mode");
    // There are no bitmaps in this test, so the selectors start at row 0.
    const kelm::GuardedPtr<GraphicSource> gearSource = inputs().sourceAt(0);
    const kelm::GuardedPtr<GraphicSource> modeSource = inputs().sourceAt(1);
    ASSERT_TRUE(gearSource);
    ASSERT_TRUE(modeSource);
    GraphicModelsHeard heard;
    heard.listen(inputs());

    edit([&] { gear->removeFromParent(); });
    EXPECT_FALSE(gearSource);
    EXPECT_TRUE(modeSource);
    // Fatal, because back() on an empty vector is undefined. The check is for the last event only;
    // how many come before it is left open.
    ASSERT_FALSE(heard.events.empty());
    EXPECT_EQ(heard.events.back(), "reset");
    EXPECT_EQ(names(inputs()), (std::vector<std::string>{"Mode"}));
}

TEST_F(GraphicInputModelsTest, ANewBitmapResetsTheModelBecauseEverySelectorRowMoves)
{
    selector("Gear");
    GraphicModelsHeard heard;
    heard.listen(inputs());
    addBitmap("new.png");
    // Searched for anywhere in the list, because the insertion may be announced in other ways too.
    // "Gear" moves from row 0 to row 1, so views cannot keep their old row numbers.
    EXPECT_NE(std::find(heard.events.begin(), heard.events.end(), "reset"), heard.events.end());
    EXPECT_EQ(names(inputs()), (std::vector<std::string>{"new.png", "Gear"}));
}

TEST_F(GraphicInputModelsTest, BitmapRowsAreNamedByTheirWholeStoredName)
{
    addBitmap("dir/a.png");
    selector("Gear");
    EXPECT_EQ(names(inputs()), (std::vector<std::string>{"dir/a.png", "Gear"}));
    EXPECT_EQ(inputs().indexOfName(L"dir/a.png").row(), 0);
    EXPECT_FALSE(inputs().indexOfName(L"a.png").isValid());
    // Name and display text differ on purpose: searching needs the whole stored name, while the
    // user sees only the last component.
    EXPECT_EQ(inputs().displayText(kelm::ModelIndex(0, 0), kelm::ValueRole::DisplayText).toUtf8(), "a.png");
}

TEST_F(GraphicInputModelsTest, AnUndoneBitmapRemovalBringsTheRowBackBeforeTheSelectors)
{
    const kelm::GuardedPtr<GraphicSource> a = addBitmap("a.png");
    addBitmap("b.png");
    const kelm::RCPtr<SetupItem> gear = selector("Gear");
    // Held across the removal and the undo, while the selector's row goes from 2 to 1 and back to
    // 2. The cache therefore has to go by item and not by row.
    const kelm::GuardedPtr<GraphicSource> gearSource = inputs().sourceForItem(gear);
    ASSERT_TRUE(gearSource);

    edit([&] { a->item()->removeFromParent(); });
    EXPECT_FALSE(a) << "the removed bitmap's source goes";
    EXPECT_EQ(names(inputs()), (std::vector<std::string>{"b.png", "Gear"}));
    EXPECT_TRUE(inputs().isInputRow(1));

    m_history.undo();
    // The restored bitmap returns to its old place at row 0, not behind "b.png". Fatal, as the
    // rows are used by number below.
    ASSERT_EQ(names(inputs()), (std::vector<std::string>{"a.png", "b.png", "Gear"}));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(inputs().isInputRow(row), row == 2) << row;
    const kelm::GuardedPtr<GraphicSource> restored = inputs().sourceAt(0);
    ASSERT_TRUE(restored);
    ASSERT_TRUE(restored->graphicAt(0));
    EXPECT_TRUE(restored->graphicAt(0)->bitmap().IsOk());
    EXPECT_EQ(inputs().sourceAt(2).get(), gearSource.get()) << "the selector's source lives on";
}

TEST_F(GraphicInputModelsTest, AChangeOfTheSelectorsRefreshesTheLiveSources)
{
    const kelm::GuardedPtr<GraphicSource> a = addBitmap("a.png");
    const kelm::GuardedPtr<GraphicSource> b = addBitmap("b.png");
    const kelm::RCPtr<SetupItem> gear = selector("Gear");
    const kelm::GuardedPtr<GraphicSource> gearSource = inputs().sourceForItem(gear);
    // A raw pointer is enough here, since the model keeps the source alive for as long as the
    // selector stays in the setup.
    GraphicSourceInput* input = gearSource->asInput().get();
    edit([&] {
        input->setEntryCount(2);
        // Entry 1 gets the value 1.0. Entry 0 is given none and answers for whatever no other
        // entry matches.
        input->selectorItem()->childAt(TID_GROUP, 1)->insertValueT(VID_DOUBLE, 1.0);
        input->setGraphicAt(0, a->graphicAt(0));
        input->setGraphicAt(1, b->graphicAt(0));
    });
    // Besides checking the match, this call makes the source remember its answer for 1.0, which
    // the next change has to invalidate.
    EXPECT_EQ(input->graphicForValue(1.0).get(), b->graphicAt(0).get());

    // The source itself hears nothing; the selector channels tell the model, which drops the
    // answer the source kept for 1.0.
    GraphicModelsHeard heard;
    heard.listen(inputs());
    edit([&] { input->selectorItem()->childAt(TID_GROUP, 1)->insertValueT(VID_DOUBLE, 4.0); });
    // Entry 1 now stands for 4.0, so 1.0 matches nothing and falls back to entry 0. A stale answer
    // would still be the graphic of entry 1.
    EXPECT_EQ(input->graphicForValue(1.0).get(), a->graphicAt(0).get());
    EXPECT_EQ(input->graphicForValue(4.0).get(), b->graphicAt(0).get());

    // Any signal of the selector channels does it, and resets the model.
    heard.events.clear();
    model().channelFilterModel(ChannelFilterFlag::BitmapSelector)->emitReset();
    // Exactly one reset is expected for one signal, so the model may not pass it on twice.
    EXPECT_EQ(heard.events, (std::vector<std::string>{"reset"}));
    selector("Mode");
    EXPECT_EQ(names(inputs()), (std::vector<std::string>{"a.png", "b.png", "Gear", "Mode"}));
    EXPECT_TRUE(gearSource);
}

TEST_F(GraphicInputModelsTest, ASelectorWhoseGraphicWasRemovedForgetsItsCachedAnswer)
{
    const kelm::GuardedPtr<GraphicSource> a = addBitmap("a.png");
    const kelm::GuardedPtr<GraphicSource> b = addBitmap("b.png");
    const kelm::RCPtr<SetupItem> gear = selector("Gear");
    // The guard returned by the call is gone after this line; the pointer stays good because the
    // model's cache holds the source.
    GraphicSourceInput* input = inputs().sourceForItem(gear)->asInput().get();
    edit([&] {
        input->setEntryCount(2);
        input->selectorItem()->childAt(TID_GROUP, 1)->insertValueT(VID_DOUBLE, 1.0);
        input->setGraphicAt(0, a->graphicAt(0));
        input->setGraphicAt(1, b->graphicAt(0));
    });
    // Fatal, because the rest of the test makes sense only if the source has already answered with
    // this graphic and kept it.
    ASSERT_EQ(input->graphicForValue(1.0).get(), b->graphicAt(0).get());

    // The graphic the source answered with dies with its bitmap (a dangling pointer would be
    // read here in the sanitizer build).
    edit([&] { b->item()->removeFromParent(); });
    ASSERT_FALSE(b);
    // A matching entry without a graphic gives nothing; the default is used only where no entry
    // matches, as with 3.0 below.
    EXPECT_FALSE(input->graphicForValue(1.0)) << "entry 1 matches; its graphic is gone";
    EXPECT_EQ(input->graphicForValue(3.0).get(), a->graphicAt(0).get());
    // The graphic of entry 0 is the only one left, with the 32x32 that addBitmap uses by default.
    EXPECT_EQ(input->firstGraphicSize(), wxSize(32, 32));
    EXPECT_TRUE(input->hasOnlyGraphicAt(0));
}

// ---- the plain list ----

TEST_F(GraphicInputModelsTest, AListAnnouncesEachAppendedRowAndForgetsDeadSources)
{
    const kelm::GuardedPtr<GraphicSource> bitmap = addBitmap("pic.png");
    const kelm::RCPtr<SetupItem> gear = selector("Gear");
    const kelm::GuardedPtr<GraphicSource> input = inputs().sourceForItem(gear);
    // Declared before the recorder, so the recorder disconnects while the list still exists.
    GraphicListModel list(graphics());
    GraphicModelsHeard heard;
    heard.listen(list);

    list.appendSource(bitmap);
    list.appendSource(input);
    // Each append is announced twice, first as the inserted row and then as a reset, and the row
    // numbers follow the order of the calls.
    EXPECT_EQ(heard.events, (std::vector<std::string>{"inserted 0-0", "reset", "inserted 1-1", "reset"}));
    EXPECT_EQ(&list.graphicModel(), &graphics());
    EXPECT_EQ(names(list), (std::vector<std::string>{"pic.png", "Gear"}));
    EXPECT_EQ(list.displayText(kelm::ModelIndex(0, 0), kelm::ValueRole::DisplayText).toUtf8(), "pic.png");
    EXPECT_EQ(list.displayText(kelm::ModelIndex(0, 0), kelm::ValueRole::IdText).toUtf8(), "pic.png");
    EXPECT_EQ(list.indexOfName(L"Gear").row(), 1);
    // The list finds a source by its item among its own rows, so it works for a channel as well as
    // for a bitmap.
    EXPECT_EQ(list.sourceForItem(gear).get(), input.get());
    EXPECT_FALSE(list.sourceForItem(nullptr));
    EXPECT_FALSE(list.isInputRow(0));
    EXPECT_TRUE(list.isInputRow(1));
    EXPECT_FALSE(list.sourceAt(2));

    // A change of the graphic model resets the list.
    heard.events.clear();
    // The new bitmap is not added to the list; its row count is still 2 below.
    addBitmap("more.png");
    EXPECT_NE(std::find(heard.events.begin(), heard.events.end(), "reset"), heard.events.end());

    // Destroys the bitmap sources while the list still refers to one. The list only holds guards,
    // so the row stays but has no source, name or thumbnail any more and does not count as an
    // input.
    graphics().clearSourceCache();
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_FALSE(list.sourceAt(0));
    EXPECT_TRUE(list.nameAt(0).empty());
    EXPECT_TRUE(list.displayText(kelm::ModelIndex(0, 0), kelm::ValueRole::DisplayText).empty());
    EXPECT_FALSE(list.thumbnailAt(0, wxSize(8, 8)).IsOk());
    EXPECT_FALSE(list.isInputRow(0));
}

} // namespace
