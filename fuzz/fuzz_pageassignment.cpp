// Arbitrary bytes as a stored one-page image (a page item under the root, or under a setup item
// there), assigned onto page 2 of a fixture setup. Either nothing changed and no undo step was
// recorded, or the target kept its number and UUID, every gauge of the page loads, and one
// undo gives back the saved bytes.
#include "fuzz_support.h"

#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "screens/setup_librarypageassignment.h"
#include "screens/setup_screen.h"
#include "screens/setup_screenpage.h"

#include "storage_ids.h"
#include "storage_undoproxy.h"

#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"

#include <obsidia5/obsidia5.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {

// Posted calls need an application object to be queued at all.
struct Toolkit
{
    Toolkit() { wxAppConsole::SetInstance(new wxAppConsole); }
    wxInitializer initializer;
};

void runPosted()
{
    static Toolkit toolkit;
    wxAppConsole& app = *wxAppConsole::GetInstance();
    while (app.HasPendingEvents())
        app.ProcessPendingEvents();
}

std::vector<std::uint8_t> saved(OB5_Session session)
{
    std::vector<std::uint8_t> bytes(OB5_saveSize(session, nullptr));
    OB5_Location location{};
    location.kind = OB5_LOCATION_MEMORY;
    location.size = bytes.size();
    location.pointer = bytes.data();
    if (OB5_save(session, &location, nullptr, 0) != 0)
        return {};
    return bytes;
}

std::string uuidOf(SetupItem& item)
{
    std::string text;
    item.getRawString(VID_UUID_STR, text);
    return text;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    // A stored setup with one page holding one gauge, as the engine writes it.
    auto storage = std::make_unique<ObsidiaUndoProxy>();
    const OB5_Item root = OB5_getRoot(storage->session().handle());
    OB5_appendItems(root, TID_SCREEN_PAGES, 1);
    const OB5_Item page = OB5_getItem(root, TID_SCREEN_PAGES, 0);
    OB5_appendItems(page, TID_GAUGE, 1);
    OB5_setUtf8(OB5_getItem(page, TID_GAUGE, 0), VID_NAME, "G");
    return {saved(storage->session().handle()), fuzz::Bytes{}};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    runPosted();
    // The source: a setup over the input's store.
    auto storage = std::make_unique<ObsidiaUndoProxy>();
    OB5_Location location{};
    location.kind = OB5_LOCATION_MEMORY;
    location.size = size;
    location.pointer = const_cast<std::uint8_t*>(data);
    if (OB5_open(storage->session().handle(), &location, nullptr, 0) != 0)
        return 0;
    const OB5_Item storedRoot = OB5_getRoot(storage->session().handle());
    OB5_Item storedPage = OB5_getItem(storedRoot, TID_SCREEN_PAGES, 0);
    if (storedPage == nullptr) {
        // A page group of its own holds the page.
        const OB5_Item setupItem = OB5_getItem(storedRoot, 23, 0);
        storedPage = setupItem != nullptr ? OB5_getItem(setupItem, TID_SCREEN_PAGES, 0) : nullptr;
    }
    if (storedPage == nullptr)
        return 0;
    std::shared_ptr<SetupModel> source;
    try {
        source = std::make_shared<SetupModel>(std::move(storage));
    } catch (const std::exception&) {
        return 0;
    }
    const kelm::RCPtr<SetupItemImpl> sourcePage = source->itemFor(storedPage);
    if (!sourcePage)
        return 0;

    kelm::CommandHistory history;
    const std::shared_ptr<SetupModel> target = newSetupModel(7);
    target->setUndoHandler(&history);
    Screen screen(*target);
    screen.loadPages();
    const std::shared_ptr<ScreenPage> page = screen.screenPage(2);
    FUZZ_CHECK(page != nullptr, "the fixture has no page 2");
    const std::string identity = uuidOf(*page->pageItem());
    const std::vector<std::uint8_t> before = saved(target->session().handle());
    const int stepsBefore = history.rowCount();

    bool threw = false;
    try {
        LibraryPageAssignment(sourcePage, *page).run();
    } catch (const std::exception&) {
        // A storage failure: the undo scope rolled the page back.
        threw = true;
    }
    runPosted();
    if (threw || history.rowCount() == stepsBefore) {
        FUZZ_CHECK(history.rowCount() == stepsBefore, "a failed assignment left an undo step");
        FUZZ_CHECK(saved(target->session().handle()) == before, "an assignment that did nothing changed the setup");
    } else {
        FUZZ_CHECK(history.rowCount() == stepsBefore + 1, "an assignment of more than one undo step");
        const kelm::RCPtr<SetupItemImpl> item = target->page(2);
        FUZZ_CHECK(item != nullptr, "the target left its number");
        FUZZ_CHECK(uuidOf(*item) == identity, "the target lost its UUID");
        try {
            screen.loadPages();
            runPosted();
        } catch (const std::exception& error) {
            FUZZ_CHECK(false, std::string("the assigned page does not load: ") + error.what());
        }
        history.undo();
        runPosted();
        FUZZ_CHECK(saved(target->session().handle()) == before, "one undo does not restore the setup");
    }
    target->setUndoHandler(nullptr);
    return 0;
}
