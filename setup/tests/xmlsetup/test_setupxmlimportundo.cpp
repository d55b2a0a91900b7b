// The import writes into a setup that nothing records undo for. Read under a history that
// records every change, the same file must give the same store, and that history must take
// the whole read back to the new setup and bring it again.
#include "xmlsetup/setup_setupxmlarchive.h"

#include "xmlsetup/test_setupxmlfixture.h"
#include "xmlsetup/test_setupxmlwholesetup.h"
#include "support/test_storecopy.h"

#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_checkmodel.h"
#include "model/setup_setupfactory.h"

#include "storage_items.h"

#include "xml/kelm_archivexmldoc.h"
#include "model/kelm_commandhistory.h"

#include <obsidia5/obsidia5.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The store of everything the file carries, without the UUIDs that every import makes afresh
// for its gauges.
std::unique_ptr<Obsidia5::LegacySession> storeOf(SetupModel& setup)
{
    return setuptest::storeOf(setup, setuptest::StoreUuids::Dropped);
}

bool sameStore(SetupModel& setup, const Obsidia5::LegacySession& store)
{
    return setuptest::sameStores(*storeOf(setup), store);
}

// The import's own steps, on a setup the caller made.
void readAsTheImportDoes(SetupModel& setup, const std::string& text, SetupXmlReport& report)
{
    kelm::ArchiveXmlDoc document(kelm::Archive::Load);
    document.parse(text.data(), text.data() + text.size());
    document.setBooleanWords(true);
    kelm::ArchiveElementScope root(document, true);
    ASSERT_TRUE(document.beginElement(L"display_setup"));
    setup.setupCheckModel().setEnabled(false);
    setup.setImportInProgress(true);
    kelm::String notes;
    document.serializeChild(L"notes", notes);
    setup.setNotes(notes);
    SetupXmlArchive(setup, document, report).load();
    setup.setupCheckModel().setEnabled(true);
    setup.setImportInProgress(false);
    if (UnifiedChannelModel* channels = setup.unifiedChannelModel())
        channels->applyPendingChanges();
}

class SetupXmlImportUndo : public ::testing::Test
{
protected:
    SetupXmlImportUndo()
    {
        installScreenGraphicsCompanion();
        installScreenCompanion();
    }
    ~SetupXmlImportUndo() override { setupCompanionFactories() = m_savedCompanions; }

    SetupCompanionFactories m_savedCompanions = setupCompanionFactories();
    XmlSetupCompanions m_companions;
};

} // namespace

TEST_F(SetupXmlImportUndo, AReadUnderAHistoryEndsInTheImportsStoreAndUndoesToTheNewSetup)
{
    const std::shared_ptr<SetupModel> source = newSetupModel(XmlTestDisplay);
    wholesetup::addWholeFileContent(*source);
    const std::string text = exported(*source);

    const SetupXmlImportResult imported = setupxml::importSetupXmlText(text);
    ASSERT_TRUE(imported.setup);
    EXPECT_TRUE(imported.report.empty()) << displayTextsOf(imported.report).front();
    const std::unique_ptr<Obsidia5::LegacySession> importedStore = storeOf(*imported.setup);

    const std::shared_ptr<SetupModel> recorded = newForImport(XmlTestDisplay);
    kelm::CommandHistory history;
    recorded->setUndoHandler(&history);
    const std::unique_ptr<Obsidia5::LegacySession> newStore = storeOf(*recorded);
    SetupXmlReport report;
    readAsTheImportDoes(*recorded, text, report);
    EXPECT_TRUE(report.empty()) << displayTextsOf(report).front();
    ASSERT_TRUE(history.canUndo());
    EXPECT_TRUE(sameStore(*recorded, *importedStore));
    EXPECT_TRUE(exported(*recorded) == text);

    while (history.canUndo())
        history.undo();
    EXPECT_TRUE(sameStore(*recorded, *newStore));
    while (history.canRedo())
        history.redo();
    EXPECT_TRUE(sameStore(*recorded, *importedStore));
    recorded->setUndoHandler(nullptr);
}
