// The DBC import tree: the rows the database gives, their names and order, which rows start
// expanded, the check boxes and the database selection behind them, the protected form of a
// setup document, and the files that give no tree.
#include "import/test_importfixture.h"
#include "import/can_importtreenodes.h"

#include "can/setup_protectedcandata.h"

#include "base/kelm_exception.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

using ::testing::ElementsAre;

namespace {

// The rows under test come from this text. Zeta and Vector__XXX transmit, while Alpha and Quiet
// are only declared. Identifier 2147483939 is 2147483648 + 291, so it carries the extended flag in
// bit 31 and the identifier 0x123; 418 is the standard 0x1A2. The three messages hold 3 + 1 + 1 =
// 5 signals, and the names b2, B1 and b stand out of order so that sorting shows. Changing a
// message or signal here changes the counts the tests expect.
const char* const TreeDbc = R"(VERSION ""
BU_: Zeta Alpha Vector__XXX Quiet
BO_ 418 Beta: 8 Zeta
 SG_ b2 : 8|8@1+ (1,0) [0|255] "" Alpha
 SG_ B1 : 0|8@1+ (1,0) [0|255] "" Alpha
 SG_ b : 16|8@1+ (1,0) [0|255] "" Alpha
BO_ 2147483939 Alpha: 8 Zeta
 SG_ Only : 0|8@1+ (1,0) [0|255] "" Alpha
BO_ 512 Lost: 8 Vector__XXX
 SG_ Free : 0|8@1+ (1,0) [0|255] "" Alpha
CM_ BO_ 418 "The beta frame";
CM_ SG_ 418 B1 "first";
)";

// Takes the direct children only, in the order the tree holds them, so that one ElementsAre checks
// names and sorting together.
std::vector<std::string> childNames(const ImportDbcTreeNode& node)
{
    std::vector<std::string> names;
    for (const auto& child : node.children())
        names.push_back(child->value().name.toUtf8());
    return names;
}

// Returns the first child of that name. A missing name marks the test as failed but still has to
// return a reference, so the parent comes back and later expectations then run against the wrong
// row: read the first failure first.
const ImportDbcTreeNode& childNamed(const ImportDbcTreeNode& node, const std::string& name)
{
    for (const auto& child : node.children())
        if (child->value().name.toUtf8() == name)
            return *child;
    ADD_FAILURE() << "no row " << name;
    return node;
}

class ImportDbcModelTest : public ImportTest
{
protected:
    // The process id in the name keeps test processes that run side by side from overwriting each
    // other's files. A name used again within one test overwrites the earlier content.
    std::filesystem::path writeFile(const std::string& name, const std::string& bytes)
    {
        const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                           ("importdbcmodel-" + std::to_string(::getpid()) + "-" + name);
        // The stream is a temporary that ends with this statement, so the bytes are flushed and
        // the file is closed before the caller opens the path. Binary mode keeps newlines and NUL
        // bytes as given.
        std::ofstream(path, std::ios::binary) << bytes;
        m_files.push_back(path);
        return path;
    }

    ~ImportDbcModelTest() override
    {
        // A path can be listed more than once, as nonet.dbc is after three rounds. Removing a file
        // that is already gone returns false and does not throw, so the repeats do no harm.
        for (const auto& path : m_files)
            std::filesystem::remove(path);
    }

    std::vector<std::filesystem::path> m_files;
};

TEST_F(ImportDbcModelTest, BuildsSortedRowsWithIdentifiersInTheirNames)
{
    const auto model = modelOf(TreeDbc);
    const ImportDbcTreeNode& root = model->root();
    // This must be an ASSERT: the next line indexes the first child, which an empty tree would not
    // have.
    ASSERT_EQ(root.childCount(), 1);
    const ImportDbcTreeNode& network = *root.children()[0];
    EXPECT_EQ(network.value().kind, ImportDbcNode::NetworkRow);
    EXPECT_EQ(network.value().name.toUtf8(), "engine.dbc") << "no DBName: the file's name";
    // The nodes that transmit, in code-unit order; Vector__XXX shows as "Default Node".
    EXPECT_THAT(childNames(network), ElementsAre("Default Node", "Zeta"));
    const ImportDbcTreeNode& zeta = childNamed(network, "Zeta");
    // An extended identifier shows eight hex digits and a standard one three. Alpha comes first
    // although the text defines it after Beta.
    EXPECT_THAT(childNames(zeta), ElementsAre("Alpha (0x00000123)", "Beta (0x1A2)"));
    const ImportDbcTreeNode& beta = childNamed(zeta, "Beta (0x1A2)");
    EXPECT_EQ(beta.value().comment.toUtf8(), "The beta frame");
    // Code units decide the order: "B" is 0x42 and "b" is 0x62, so B1 comes before both lower-case
    // names, although the text lists b2 first.
    EXPECT_THAT(childNames(beta), ElementsAre("B1", "b", "b2")) << "a prefix comes first";
    EXPECT_EQ(childNamed(beta, "B1").value().comment.toUtf8(), "first");
    // Both counts cover the whole database, including Lost and its signal Free under "Default
    // Node".
    EXPECT_EQ(model->messageCount(), 3);
    EXPECT_EQ(model->signalCount(), 5);

    // The second argument loads the same text as a document's content, and there the message rows
    // show their names without the identifiers.
    const auto document = modelOf(TreeDbc, true);
    EXPECT_THAT(childNames(childNamed(*document->root().children()[0], "Zeta")), ElementsAre("Alpha", "Beta"));
}

TEST_F(ImportDbcModelTest, EmptyNodeNamesAndTheColumn)
{
    // The DBName attribute wins over the file name that modelOf passes, engine.dbc, so the network
    // row reads "Chassis".
    const auto model = modelOf("VERSION \"\"\nBU_: ECU1\nBO_ 1 M: 8 ECU1\n SG_ S : 0|8@1+ (1,0) [0|1] \"\" ECU1\n"
                               "BA_DEF_ \"DBName\" STRING ;\nBA_ \"DBName\" \"Chassis\";\n");
    const ImportDbcTreeNode& network = *model->root().children()[0];
    EXPECT_EQ(network.value().name.toUtf8(), "Chassis");
    // An invalid parent addresses the top level. Each index found serves as the parent of the
    // next: network, node, message.
    const kelm::ModelIndex networkIndex = model->index(0, 0, kelm::ModelIndex::invalid());
    EXPECT_EQ(model->displayText(networkIndex, kelm::ValueRole::DisplayText).toUtf8(), "Chassis");
    // Check states are numbers: 0 is cleared, 1 is ticked and 2 is partly ticked. A freshly loaded
    // tree is ticked throughout.
    EXPECT_EQ(model->data(networkIndex, kelm::ValueRole::CheckState).toInt32(), 1);
    EXPECT_TRUE(model->flags(networkIndex) & kelm::ModelFlag::Checkable);
    const kelm::ModelIndex node = model->index(0, 0, networkIndex);
    const kelm::ModelIndex message = model->index(0, 0, node);
    // The network has one node with one message, so clearing that message leaves nothing ticked
    // above it. The network therefore goes to 0 and not to the partial state 2.
    ASSERT_TRUE(model->setData(message, kelm::ValueRole::CheckState, kelm::Variant(0)));
    EXPECT_EQ(model->data(networkIndex, kelm::ValueRole::CheckState).toInt32(), 0);
    // The check box is more than display: the message object in the model's database loses its
    // selection too.
    EXPECT_FALSE(model->database().networkAt(0).messageAt(0).selected());
}

TEST_F(ImportDbcModelTest, TickingOneSignalOfAClearedMessage)
{
    auto model = modelOf(TreeDbc);
    ImportDbcTreeNode& network = *model->root().children()[0];
    // childNamed hands out const rows, while setCheckState needs mutable ones. The cast is sound
    // because the rows are not const objects; they belong to the non-const model above.
    ImportDbcTreeNode& zeta = const_cast<ImportDbcTreeNode&>(childNamed(network, "Zeta"));
    ImportDbcTreeNode& beta = const_cast<ImportDbcTreeNode&>(childNamed(zeta, "Beta (0x1A2)"));
    // A row points at its own object in the model's database, so this reference shows each later
    // change of the check boxes. std::get throws if the row held another kind of object.
    sdb::dbc::Message& message = *std::get<sdb::dbc::Message*>(beta.value().object);
    model->setCheckState(beta, 0);
    EXPECT_FALSE(message.selected());
    for (const auto& signal : beta.children())
        EXPECT_EQ(signal->value().checkState, 0);
    // Alpha is still ticked and Beta is not, so their parent is partly ticked.
    EXPECT_EQ(zeta.value().checkState, 2);

    ImportDbcTreeNode& b2 = const_cast<ImportDbcTreeNode&>(childNamed(beta, "b2"));
    // One signal of three is ticked, so Beta becomes partial. The message must be selected again
    // with it, or its ticked signal would sit below an unselected message; B1 keeps its cleared
    // state.
    model->setCheckState(b2, 1);
    EXPECT_EQ(b2.value().checkState, 1);
    EXPECT_EQ(beta.value().checkState, 2);
    EXPECT_EQ(zeta.value().checkState, 2);
    EXPECT_TRUE(message.selected());
    EXPECT_TRUE(message.findSignal("b2")->selected());
    EXPECT_FALSE(message.findSignal("B1")->selected());

    // Clearing the network clears every row and object below it; ticking it ticks them all.
    model->setCheckState(network, 0);
    // The lambda calls itself, so it needs a std::function with a name that it can capture by
    // reference. It checks everything below the given row but not that row itself.
    std::function<void(const ImportDbcTreeNode&, int)> expectAll = [&](const ImportDbcTreeNode& row, int state) {
        for (const auto& child : row.children()) {
            EXPECT_EQ(child->value().checkState, state) << child->value().name.toUtf8();
            expectAll(*child, state);
        }
    };
    expectAll(network, 0);
    EXPECT_FALSE(model->database().networkAt(0).selected());
    EXPECT_FALSE(message.findSignal("b2")->selected());
    // Ticking the network does not bring back an earlier mixture: B1, cleared along with Beta at
    // the start, is selected again as well.
    model->setCheckState(network, 1);
    expectAll(network, 1);
    EXPECT_TRUE(message.findSignal("B1")->selected());
}

TEST_F(ImportDbcModelTest, MessageRowsStartCollapsedInLargerFiles)
{
    struct Case
    {
        int messages;
        int signalsEach;
        bool expanded;
    };
    // The first two cases have six signals per message but differ in total: 18 stay expanded and
    // 24 collapse. Four messages with 20 signals still expand, while a fifth message collapses the
    // rows even with 5 signals in all. Both the number of messages and the total of signals
    // therefore count.
    const Case cases[] = {{3, 6, true}, {4, 6, false}, {5, 1, false}, {4, 5, true}};
    for (const Case& c : cases) {
        std::string text = "VERSION \"\"\nBU_: N\n";
        for (int m = 0; m < c.messages; ++m) {
            text += "BO_ " + std::to_string(m + 1) + " M" + std::to_string(m) + ": 8 N\n";
            // Signal s takes the single bit s, so the signals of a message never overlap and six
            // of them fit easily in its 8 bytes.
            for (int s = 0; s < c.signalsEach; ++s)
                text += " SG_ S" + std::to_string(s) + " : " + std::to_string(s) + "|1@1+ (1,0) [0|1] \"\" N\n";
        }
        const auto model = modelOf(text);
        const kelm::ModelIndex network = model->index(0, 0, kelm::ModelIndex::invalid());
        const kelm::ModelIndex node = model->index(0, 0, network);
        const kelm::ModelIndex message = model->index(0, 0, node);
        const kelm::ModelIndex signal = model->index(0, 0, message);
        // The size of the file affects the message rows alone; the network, node and signal rows
        // report expanded in every case.
        EXPECT_TRUE(model->isExpanded(network));
        EXPECT_TRUE(model->isExpanded(node));
        EXPECT_TRUE(model->isExpanded(signal));
        EXPECT_EQ(model->isExpanded(message), c.expanded) << c.messages << " x " << c.signalsEach;
    }
}

TEST_F(ImportDbcModelTest, OpensFilesAndDocumentsAndRefusesTheRest)
{
    const std::filesystem::path dbc = writeFile("plain.dbc", TreeDbc);
    ImportDbcModel model;
    model.open(kelm::String(dbc.wstring()));
    EXPECT_FALSE(model.fromDocument());
    EXPECT_EQ(model.path().ToStdWstring(), dbc.wstring());

    // A store with protected data: the document form, read first.
    {
        Obsidia5::Session store;
        const OB5_Item root = OB5_getRoot(store.handle());
        ASSERT_EQ(OB5_appendItems(root, TID_JQV_PROTECTED_CAN, 1), OB5_OK);
        // The store is built by hand: one protected item under the root, with the scrambled DBC
        // text as its data.
        const std::string stored = scrambleProtectedCanData(TreeDbc);
        ASSERT_EQ(OB5_setValue(OB5_getItem(root, TID_JQV_PROTECTED_CAN, 0), VID_DATA, stored.data(), stored.size()),
                  OB5_OK);
        // The empty file only reserves a path and registers it for removal; saveToFile then writes
        // the store there.
        const std::filesystem::path document = writeFile("setup.store", "");
        ASSERT_EQ(store.saveToFile(document.wstring()), OB5_OK);
        ImportDbcModel protectedModel;
        protectedModel.open(kelm::String(document.wstring()));
        EXPECT_TRUE(protectedModel.fromDocument());
        // The same five signals as in the plain text show that the whole text survived the
        // protected form.
        EXPECT_EQ(protectedModel.signalCount(), 5);
    }

    // Turns the outcome of an open into text for comparison. A file that opens yields "opened", so
    // an open that wrongly succeeds fails the comparison instead of passing unnoticed.
    const auto messageOf = [](const std::filesystem::path& path) {
        ImportDbcModel failing;
        try {
            failing.open(kelm::String(path.wstring()));
        } catch (const kelm::Exception& error) {
            return error.message().toUtf8();
        }
        return std::string("opened");
    };
    EXPECT_EQ(messageOf(std::filesystem::temp_directory_path() / "no-such-import.dbc"), "Error opening file");
    EXPECT_EQ(messageOf(std::filesystem::temp_directory_path()), "Error opening file") << "a folder";
    // An open comment at the end is no DBC text; neither is it a store.
    EXPECT_EQ(messageOf(writeFile("open.dbc", "VERSION \"\"\nCM_ \"never closed\n")), "Error opening file");
}

TEST_F(ImportDbcModelTest, ProtectedDataOfASetupImportsWithTheProtectedIds)
{
    // test.dbc kept in a setup by the writer, the setup saved, and the file opened for import.
    std::ifstream file(opendbcPath("can/tests/test.dbc"), std::ios::binary);
    // The extra parentheses around the first argument are needed: without them the line would
    // declare a function named text instead of reading the file.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // CAN_OPENDBC_DIR defaults to an empty string, and a file that cannot be opened reads as empty
    // text. The test stops here in that case, before it compares empty with empty.
    ASSERT_FALSE(text.empty());
    {
        const kelm::SetupUndoScope scope(*m_setup, kelm::String(L"Protect"));
        const kelm::RCPtr<SetupItem> item = m_setup->setupItem()->insertChild(TID_JQV_PROTECTED_CAN, -1);
        ASSERT_TRUE(item);
        writeProtectedCanData(*item, text);
    }
    const std::filesystem::path document = writeFile("protected.store", "");
    ASSERT_EQ(m_setup->session().saveToFile(document.wstring()), OB5_OK);

    ImportDbcModel model;
    model.open(kelm::String(document.wstring()));
    ASSERT_TRUE(model.fromDocument());
    ImportDbcModel plain;
    // The same text loaded directly supplies the expected counts, so no fixed numbers have to
    // follow the content of test.dbc.
    plain.loadFromText(text, kelm::String(L"test.dbc"), false);
    EXPECT_EQ(model.signalCount(), plain.signalCount());
    EXPECT_EQ(model.messageCount(), plain.messageCount());

    // The fixture's own import() fails on any question it has no scripted answer for. This
    // resolver answers Keep to whatever the file raises, so the importer is run directly.
    DuplicateResolver keepAll = [](const DuplicatePrompt&) { return DuplicateChoice{DuplicateChoice::Keep, true}; };
    ImportDbc(model, 0, ImportDbc::ImportMode, task(), keepAll).run();
    // Without this check an import that produced nothing would skip the loop below and pass.
    ASSERT_FALSE(sources().empty());
    for (const auto& item : sources()) {
        SCOPED_TRACE(item->getString(VID_NAME).toUtf8());
        // A definition has a standard or an extended identifier, so either protected value will
        // do. The plain values must be absent altogether, which is why the second loop tests for
        // presence and not for content.
        EXPECT_TRUE(item->hasValue(VID_PROTECTED_CANCODE) || item->hasValue(VID_PROTECTED_EXT_CAN_CODE));
        for (const std::uint16_t vid : {VID_PROTECTED_CAN_DBC_START_BIT, VID_PROTECTED_CAN_DBC_LENGTH,
                                        VID_PROTECTED_LITTLE_ENDIAN, VID_PROTECTED_CAN_DBC_DATA_TYPE})
            EXPECT_TRUE(item->hasValue(vid)) << vid;
        for (const std::uint16_t plainVid : {VID_CAN_OUTPUT, VID_EXT_CAN_OUTPUT, VID_CAN_DBC_START_BIT,
                                             VID_CAN_DBC_LENGTH, VID_BOOL, VID_CAN_DBC_DATA_TYPE})
            EXPECT_FALSE(item->hasValue(plainVid)) << plainVid;
    }
}

TEST_F(ImportDbcModelTest, TextWithoutANetworkIsRefused)
{
    // Nothing the reader recognises: no network, whatever the bytes.
    for (const std::string& text : {std::string("hello\n"), std::string("\x00\xFF\xFE binary", 10), std::string()}) {
        // The binary text starts with a NUL, so its length of 10 is given explicitly; without it
        // the string would end at once and repeat the empty case. Each round uses a new model and
        // overwrites the same file.
        ImportDbcModel model;
        try {
            model.open(kelm::String(writeFile("nonet.dbc", text).wstring()));
            ADD_FAILURE() << "opened";
        } catch (const kelm::Exception& error) {
            // This differs from the unclosed comment above, which ends in "Error opening file":
            // here the text is read but holds no network.
            EXPECT_EQ(error.message().toUtf8(), "No CAN networks present in this file.");
        }
        // A refused open leaves no half-built rows behind.
        EXPECT_EQ(model.root().childCount(), 0);
    }
}

} // namespace
