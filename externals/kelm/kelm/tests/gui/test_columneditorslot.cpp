// The column editor slot of traits grids: the write, report and close steps of each form,
// when the editor closes, what a failing or model-ending setter leaves, and the spin box and
// CAN identifier edit wired through it.
#include "gui/grid/kelm_gui_wx_columneditorslot.h"

#include "test_gui_app.h"

#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/edits/kelm_gui_wx_canidedit.h"
#include "gui/edits/kelm_gui_wx_numberedit.h"
#include "gui/edits/kelm_gui_wx_spinbox.h"
#include "model/kelm_listmodel.h"
#include "model/kelm_modelselection.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace kelm::gui::wx;
using kelm::CanId;
using kelm::FieldTraitsEditorParams;
using kelm::ModelIndex;
using kelm::String;

namespace {

struct Message
{
    String name;
    int length = 0;
    CanId id;
};

class MessageTraits : public kelm::ModelTraits<Message>
{
public:
    MessageTraits()
    {
        setCloseOnCommit(true);
        addColumn(L"Name").displayText = [](const Message& row) { return row.name; };
        addColumn(L"Length");
    }
};

using MessageModel = kelm::VectorModel<Message, MessageTraits>;

// The grid as the editors see it: how often, and how, it was asked to close the editor.
class RecordingHost : public kelm::ModelEditorHost
{
public:
    void closeEditor(kelm::CloseEditorAction action) override { closes.push_back(action); }
    std::vector<kelm::CloseEditorAction> closes;
};

class ColumnEditorSlotTest : public testing::Test
{
protected:
    ColumnEditorSlotTest()
    {
        model->rows() = {{L"Engine", 8, CanId(0x100)}, {L"Brakes", 4, CanId(0x200)}};
        model->notifyReset();
        model->changed.connect([this](const kelm::ModelSelection& cells, const kelm::Model*) {
            reports.push_back(cells);
        });
    }

    FieldTraitsEditorParams params(kelm::ModelEditorHost* editorHost)
    {
        FieldTraitsEditorParams made;
        made.model = model.get();
        made.index = ModelIndex(1, 1);
        made.host = editorHost;
        return made;
    }

    ColumnEditorSlot slot(kelm::ModelEditorHost* editorHost = nullptr)
    {
        return ColumnEditorSlot(model->traits(), params(editorHost == nullptr ? &host : editorHost));
    }

    // Writes into the copy of row 1 taken when the editor was made, noting the updating flag
    // seen while it runs.
    auto lengthSetter()
    {
        return [this](int value) {
            updatingDuringWrite.push_back(model->traits().updating());
            copy.length = value;
        };
    }

    std::unique_ptr<MessageModel> model = std::make_unique<MessageModel>();
    Message copy = Message{L"Brakes", 4, CanId(0x200)};
    RecordingHost host;
    std::vector<kelm::ModelSelection> reports;
    std::vector<bool> updatingDuringWrite;
};

TEST_F(ColumnEditorSlotTest, EachFormWritesReportsAndClosesAsItsControlNeeds)
{
    struct Case
    {
        const char* form;
        int writes;
        bool closes;
    };
    const Case cases[] = {{"writer", 1, false}, {"committer", 1, true}, {"closer", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        reports.clear();
        updatingDuringWrite.clear();
        host.closes.clear();
        copy.length = 4;
        const ColumnEditorSlot made = slot();
        const std::string form = c.form;
        if (form == "writer")
            made.writer(lengthSetter())(12);
        else if (form == "committer")
            made.committer(lengthSetter())(12);
        else
            made.closer()(kelm::Variant(12));

        EXPECT_EQ(copy.length, c.writes != 0 ? 12 : 4);
        EXPECT_EQ(updatingDuringWrite, std::vector<bool>(static_cast<std::size_t>(c.writes), true));
        EXPECT_FALSE(model->traits().updating());
        // The edited cell alone is reported, once per write.
        ASSERT_EQ(reports.size(), static_cast<std::size_t>(c.writes));
        for (const kelm::ModelSelection& cells : reports) {
            EXPECT_EQ(cells.size(), 1u);
            EXPECT_TRUE(cells.contains(ModelIndex(1, 1)));
        }
        const std::vector<kelm::CloseEditorAction> closed =
            c.closes ? std::vector<kelm::CloseEditorAction>{kelm::CloseEditorAction::Commit}
                     : std::vector<kelm::CloseEditorAction>{};
        EXPECT_EQ(host.closes, closed);
    }
}

TEST_F(ColumnEditorSlotTest, ClosesOnlyWithAHostAndCloseOnCommit)
{
    struct Case
    {
        const char* what;
        bool withHost;
        bool closeOnCommit;
        bool closes;
    };
    const Case cases[] = {
        {"host and closeOnCommit", true, true, true},
        {"no host", false, true, false},
        {"closeOnCommit false", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.closes.clear();
        reports.clear();
        model->traits().setCloseOnCommit(c.closeOnCommit);
        const ColumnEditorSlot made(model->traits(), params(c.withHost ? &host : nullptr));
        made.committer(lengthSetter())(7);
        made.closer()();
        EXPECT_EQ(host.closes.size(), c.closes ? 2u : 0u);
        // Writing and reporting do not depend on closing.
        EXPECT_EQ(copy.length, 7);
        EXPECT_EQ(reports.size(), 1u);
    }
}

TEST_F(ColumnEditorSlotTest, ASetterThatThrowsRestoresUpdatingAndReportsNothing)
{
    for (const bool updatingBefore : {false, true}) {
        SCOPED_TRACE(updatingBefore ? "updating before" : "not updating before");
        model->traits().setUpdating(updatingBefore);
        const ColumnEditorSlot made = slot();
        const auto failing = [](int) { throw std::runtime_error("length out of range"); };
        EXPECT_THROW(made.committer(failing)(99), std::runtime_error);
        EXPECT_THROW(made.writer(failing)(99), std::runtime_error);
        EXPECT_EQ(model->traits().updating(), updatingBefore);
        EXPECT_TRUE(reports.empty());
        EXPECT_TRUE(host.closes.empty());
    }
    // A write from inside another keeps the outer one's flag.
    model->traits().setUpdating(false);
    const ColumnEditorSlot outer = slot();
    outer.writer([&](int) {
        slot().writer(lengthSetter())(3);
        EXPECT_TRUE(model->traits().updating());
    })(0);
    EXPECT_FALSE(model->traits().updating());
}

TEST_F(ColumnEditorSlotTest, ASetterThatEndsTheModelLeavesItsTraitsAlone)
{
    const ColumnEditorSlot made = slot();
    // The traits go with the model: nothing may touch them, report or close afterwards.
    made.committer([this](int) { model.reset(); })(5);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(host.closes.empty());
    // Later signals of the still open editor do nothing.
    made.committer(lengthSetter())(6);
    made.closer()();
    EXPECT_EQ(copy.length, 4);
    EXPECT_TRUE(host.closes.empty());
}

class ColumnEditorControlTest : public ColumnEditorSlotTest
{
protected:
    testgui::Owned<wxFrame> frame{new wxFrame(nullptr, wxID_ANY, L"Editors")};
};

TEST_F(ColumnEditorControlTest, SpinBoxWritesWhileSpinningAndClosesOnEnter)
{
    auto* const box = new SpinBox(frame.get(), 1, 64, 4);
    connectSpinBox(*box, slot(), lengthSetter());

    box->step(1);
    EXPECT_EQ(copy.length, 5);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_TRUE(host.closes.empty()) << "the editor stays open while the user spins";

    reports.clear();
    box->edit()->SetValue(L"9");
    box->edit()->enterPressed.emit(String(L"9"));
    EXPECT_EQ(copy.length, 9);
    // The new value is written as it changes, and again as it is committed.
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_EQ(host.closes, (std::vector<kelm::CloseEditorAction>{kelm::CloseEditorAction::Commit}));
}

TEST_F(ColumnEditorControlTest, IdentifierEditWritesOnChangeAndOnlyClosesOnEnter)
{
    auto* const edit = new CanIdEdit(frame.get(), CanId(0x200), 0);
    connectIdentifierEdit(*edit, slot(), [this](CanId id) { copy.id = id; });

    edit->setCanIdByUser(CanId(0x321));
    EXPECT_EQ(copy.id, CanId(0x321));
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_TRUE(host.closes.empty());

    edit->enterPressed.emit(CanId(0x321));
    EXPECT_EQ(reports.size(), 1u) << "Enter writes nothing and reports nothing";
    EXPECT_EQ(host.closes, (std::vector<kelm::CloseEditorAction>{kelm::CloseEditorAction::Commit}));
}

} // namespace
