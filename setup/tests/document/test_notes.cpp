/*
 * Checks a setup's notes text along three paths: free functions over a SetupModel, the model's own
 * notes methods, and a read straight from a saved file. The notes live in TID_NOTES items under
 * the store's root, and the first of them counts. The fixture rebuilds model and store through
 * open, with one history attached to whichever model is current. Item counts and revisions are
 * compared around the calls, because reading must leave the store as it was and setting must be a
 * single undo step.
 */
#include "document/setup_notes.h"

#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "support/test_setupfixture.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_session.h"
#include "storage_undoproxy.h"
#include "testsupport.h"

#include "base/kelm_string.h"

#include "model/kelm_commandhistory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

class SetupNotesTest : public ::testing::Test
{
protected:
    SetupNotesTest() { open({}); }
    // Members die in reverse order, so m_history goes before m_model. Detaching here keeps the
    // model from holding a pointer to a dead history.
    ~SetupNotesTest() override { m_model->setUndoHandler(nullptr); }

    // A setup over a store whose root holds a setup item and the notes given.
    void open(const std::vector<const char*>& notes)
    {
        // Null on the first call, from the constructor. A later call lets go of the model being
        // replaced before its successor takes the same history.
        if (m_model)
            m_model->setUndoHandler(nullptr);
        auto storage = std::make_unique<ObsidiaUndoProxy>();
        // The tree has to be filled before the move below, which leaves storage empty.
        const OB5_Item root = OB5_getRoot(storage->session().handle());
        setuptest::addChild(root, 23);
        for (const char* text : notes)
            OB5_setUtf8(setuptest::addChild(root, TID_NOTES), VID_LONG_VARSTR, text);
        m_model = std::make_shared<SetupModel>(std::move(storage));
        m_model->setUndoHandler(&m_history);
    }

    std::int32_t storedNotesCount() { return OB5_getItemCount(m_model->storageRoot(), TID_NOTES); }

    std::shared_ptr<SetupModel> m_model;
    kelm::CommandHistory m_history;
};

TEST_F(SetupNotesTest, ReadingNotesOfASetupWithoutThemCreatesNothing)
{
    const std::int64_t revision = m_model->storage().revision();
    EXPECT_EQ(setupNotes(*m_model), L"");
    EXPECT_EQ(storedNotesCount(), 0);
    EXPECT_EQ(m_model->storage().revision(), revision);
    // Not even an empty group may appear in the node tree, which the item count in the store would
    // not show.
    EXPECT_EQ(m_model->rootItem()->childGroup(TID_NOTES, false), nullptr);
}

TEST_F(SetupNotesTest, SetNotesIsOneStepThatMakesTheItemOnce)
{
    const int steps = m_history.rowCount();
    setSetupNotes(*m_model, L"Grüße\nline two");

    EXPECT_EQ(setupNotes(*m_model), L"Grüße\nline two");
    EXPECT_EQ(storedNotesCount(), 1);
    // Making the item and writing its text count as one step. The count before the call is also
    // the new entry's row, so the next check needs this one to hold.
    ASSERT_EQ(m_history.rowCount(), steps + 1);
    EXPECT_EQ(m_history.displayText(kelm::ModelIndex(steps, 0), kelm::ValueRole::DisplayText), L"Set Notes");

    setSetupNotes(*m_model, L"second");
    EXPECT_EQ(storedNotesCount(), 1);
    EXPECT_EQ(setupNotes(*m_model), L"second");

    // The first undo takes back only the text "second"; the next one removes the item that the
    // first call had made.
    m_history.undo();
    m_history.undo();
    EXPECT_EQ(storedNotesCount(), 0);
    EXPECT_EQ(setupNotes(*m_model), L"");
}

TEST_F(SetupNotesTest, NotesAreTheFirstNotesItemOfTheRoot)
{
    open({"first", "second"});
    EXPECT_EQ(setupNotes(*m_model), L"first");
    setSetupNotes(*m_model, L"changed");
    // Only item 0 is rewritten. Item 1 keeps its text and no third item is added.
    EXPECT_EQ(storedNotesCount(), 2);
    EXPECT_EQ(Obsidia5::getUtf8(OB5_getItem(m_model->storageRoot(), TID_NOTES, 1), VID_LONG_VARSTR), "second");
}

struct FileNotesCase
{
    // Serves as trace label and as file name, so each case needs its own.
    const char* name;
    std::vector<const char*> notes;   // one TID_NOTES item each; null: an item without text
    std::string expected;
};

kelm::String pathText(const std::filesystem::path& path)
{
    return kelm::String::fromUtf8(path.string());
}

TEST(ReadSetupFileNotes, GivesTheFirstNotesOfAStoreAndEmptyTextOtherwise)
{
    const testsupport::TempDir files;
    const std::vector<FileNotesCase> cases = {
        {"no notes", {}, ""},
        {"one note", {"Only one"}, "Only one"},
        {"two notes", {"First notes", "Second notes"}, "First notes"},
        {"a notes item without text", {nullptr}, ""},
        {"UTF-8 text", {"Temperatur in °C"}, "Temperatur in °C"},
    };
    for (const FileNotesCase& c : cases) {
        SCOPED_TRACE(c.name);
        Obsidia5::Session store;
        const OB5_Item root = OB5_getRoot(store.handle());
        setuptest::addChild(root, 23);
        for (const char* text : c.notes) {
            const OB5_Item item = setuptest::addChild(root, TID_NOTES);
            // Without this call the item holds no text value at all, which must read the same as
            // having no notes.
            if (text)
                OB5_setUtf8(item, VID_LONG_VARSTR, text);
        }
        const std::filesystem::path path = files / (std::string(c.name) + ".ksm");
        ASSERT_EQ(store.saveToFile(path.wstring()), OB5_OK);
        EXPECT_EQ(readSetupFileNotes(pathText(path)).toUtf8(), c.expected);
    }
}

TEST(ReadSetupFileNotes, FilesThatCannotBeOpenedGiveEmptyText)
{
    const testsupport::TempDir files;
    const std::filesystem::path garbage = files / "garbage.ksm";
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // loop reads them.
    std::ofstream(garbage) << "this is not a store";
    const std::filesystem::path windowsStore = files / "windows.ksm";
    std::ofstream(windowsStore) << "OBSIDIA" << std::string(64, '\x01');

    // The last entry is the directory itself, a path that exists but is no file.
    for (const std::filesystem::path& path : {files / "missing.ksm", garbage, windowsStore, files.path()}) {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(readSetupFileNotes(pathText(path)), L"");
    }
}


TEST(SetupModelNotes, ANewSetupReadsNoNotesAndSetsThemInOneStep)
{
    const std::shared_ptr<SetupModel> model = newSetupModel(1);
    kelm::CommandHistory history;
    model->setUndoHandler(&history);
    const std::int64_t revision = model->revision();

    EXPECT_EQ(model->notes(), L"");
    EXPECT_EQ(OB5_getItemCount(model->storageRoot(), TID_NOTES), 0);
    EXPECT_EQ(model->revision(), revision);

    model->setNotes(L"Race setup\nfront wing 3");
    EXPECT_EQ(model->notes(), L"Race setup\nfront wing 3");
    EXPECT_EQ(OB5_getItemCount(model->storageRoot(), TID_NOTES), 1);
    ASSERT_EQ(history.undoPosition(), 1u);
    // The step shows up in row 1 while the undo position is 1, so row 0 is not one of the steps
    // made here.
    EXPECT_EQ(history.displayText(kelm::ModelIndex(1, 0), kelm::ValueRole::DisplayText), L"Set Notes");
    EXPECT_NE(model->revision(), model->savedRevision());

    history.undo();
    EXPECT_EQ(model->notes(), L"");
    EXPECT_EQ(OB5_getItemCount(model->storageRoot(), TID_NOTES), 0);
    // history is declared after model and dies first, so it is detached by hand.
    model->setUndoHandler(nullptr);
}

} // namespace
