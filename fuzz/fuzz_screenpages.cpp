// A pages group built from the input (page numbers special, ordinary, above the screen count,
// repeated or missing, pages with tags) loaded by a screens model, then a run of moves,
// selections, undo, redo, page creations and posted synchronisations. Nothing throws but the
// stated refusals; once the posted calls ran, every page is found under its own number, which
// is the one stored in its item; the numbers of the live pages are the same set as before
// the run, whatever the moves and their undo did. A screen destroyed with a synchronisation
// still queued leaves the call harmless. The tags of every page, archived and loaded into a
// page, land there as the text a reader of the item splits into the same rows.
#include "fuzz_support.h"

#include "model/setup_setupmodel.h"
#include "screens/setup_screen.h"
#include "screens/setup_screenpage.h"
#include "screens/setup_tagsmodel.h"

#include "storage_ids.h"
#include "storage_undoproxy.h"

#include "base/kelm_exception.h"
#include "base/kelm_string.h"
#include "data/kelm_archive.h"
#include "model/kelm_commandhistory.h"

#include <obsidia5/obsidia5.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t MaxPages = 12;
constexpr std::size_t MaxSteps = 16;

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

std::uint16_t numberFrom(fuzz::Input& in)
{
    static constexpr std::uint16_t Numbers[] = {0, 1, 2, 3, 4, 5, 6, 7, 15, 16, 17, 252, 253, 32767};
    const std::uint8_t pick = in.byte();
    if ((pick & 0x80) != 0)
        return in.value<std::uint16_t>();
    return Numbers[pick % std::size(Numbers)];
}

OB5_Item appendItem(OB5_Item parent, std::uint16_t typeId)
{
    OB5_appendItems(parent, typeId, 1);
    return OB5_getItem(parent, typeId, OB5_getItemCount(parent, typeId) - 1);
}

std::set<std::uint16_t> liveNumbers(const Screen& screen, const std::set<std::uint16_t>& candidates)
{
    std::set<std::uint16_t> numbers;
    for (const std::uint16_t number : candidates) {
        if (screen.page(number))
            numbers.insert(number);
    }
    return numbers;
}

void checkSettled(const Screen& screen, const std::set<std::uint16_t>& candidates)
{
    for (const std::uint16_t number : candidates) {
        const kelm::RCPtr<SetupItemImpl> item = screen.page(number);
        if (!item)
            continue;
        const std::shared_ptr<ScreenPage> page = screen.screenPage(number);
        FUZZ_CHECK(page && page->number() == number, "a page is kept under another number");
        std::uint16_t stored = 0;
        FUZZ_CHECK(item->getValue(VID_IDNUM, &stored, sizeof stored) && stored == number,
                   "a page's stored number differs from its key");
    }
    const std::vector<std::uint16_t>& list = screen.pageNumbers();
    for (std::size_t i = 0; i < list.size(); ++i) {
        FUZZ_CHECK(list[i] != 0, "page 0 is listed");
        FUZZ_CHECK(i == 0 || list[i - 1] < list[i], "the page list is not ascending");
    }
}

void checkTags(SetupModel& model, Screen& screen, const std::set<std::uint16_t>& candidates)
{
    for (const std::uint16_t number : candidates) {
        const kelm::RCPtr<SetupItemImpl> item = screen.page(number);
        if (!item)
            continue;
        std::stringstream stream;
        {
            TagsModel source{item};
            kelm::Archive out(static_cast<std::ostream&>(stream), kelm::Archive::Save);
            source.serialize(out);
        }
        const kelm::String before = item->getString(VID_TAGS);
        model.beginUndoMacro(kelm::String(L"tags"));
        TagsModel target{item};
        {
            kelm::Archive in(static_cast<std::istream&>(stream), kelm::Archive::Load);
            target.serialize(in);
        }
        model.endUndoMacro();
        const kelm::String after = item->getString(VID_TAGS);
        const TagsModel reader{item};
        FUZZ_CHECK(reader.rows() == target.rows(), "the loaded rows differ from the stored text's");
        FUZZ_CHECK(target.storedText() == after, "the model's text is not the item's");
        FUZZ_CHECK(kelm::splitString(before, L';', false) == kelm::splitString(after, L';', false),
                   "archived tags came back as other names");
    }
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        fuzz::Bytes{},
        // Pages 0, 1, 2, 3, 5 and 253, a page without number; moves and their undo.
        fuzz::Bytes{7, 0, 0, 0, 2, 0, 'a', 0, 4, 0, 6, 0, 12, 1, 'x', 0, 0,
                    5, 0, 2, 6, 1, 6, 2, 1, 3, 3, 4, 0, 0, 0, 0},
        // A repeated number, tags with empty names, a selection onto itself, a creation undone.
        fuzz::Bytes{4, 0, 1, 2, 'a', ';', 0, 2, 2, 'b', ';', 0, 3, 0, 0, 4, 0, 0, 0x80, 1, 1, 0, 0,
                    1, 2, 2, 2, 3, 5, 7, 2, 3, 4, 0},
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    runPosted();
    fuzz::Input in(data, size);
    kelm::CommandHistory history;
    auto storage = std::make_unique<ObsidiaUndoProxy>();
    const OB5_Item setup = appendItem(OB5_getRoot(storage->session().handle()), 23);
    std::set<std::uint16_t> candidates;
    const std::size_t count = in.below(MaxPages + 1);
    for (std::size_t i = 0; i < count; ++i) {
        const OB5_Item item = appendItem(setup, TID_SCREEN_PAGES);
        const std::uint8_t kind = in.byte();
        const std::uint16_t number = numberFrom(in);
        if ((kind & 1) == 0) {
            OB5_setValue(item, VID_IDNUM, &number, sizeof number);
            candidates.insert(number);
        }
        if ((kind & 2) != 0)
            OB5_setValue(item, VID_PREDEFINED, "\1", 1);
        const std::string tags = in.text(12);
        if (!tags.empty())
            OB5_setUtf8(item, VID_TAGS, tags.c_str());
    }
    auto model = std::make_shared<SetupModel>(std::move(storage));
    model->setUndoHandler(&history);
    {
        auto screen = std::make_unique<Screen>(*model);
        screen->loadPages();
        checkSettled(*screen, candidates);
        const std::set<std::uint16_t> live = liveNumbers(*screen, candidates);

        const std::size_t steps = in.below(MaxSteps + 1);
        for (std::size_t step = 0; step < steps && screen; ++step) {
            switch (in.byte() % 7) {
            case 0: {
                const std::uint16_t from = numberFrom(in);
                const std::uint16_t to = numberFrom(in);
                try {
                    screen->movePage(from, to);
                } catch (const kelm::InternalException&) {
                    // A refusal: a missing or special page.
                }
                break;
            }
            case 1: {
                const std::uint16_t target = numberFrom(in);
                std::vector<std::uint16_t> selection;
                const std::size_t chosen = in.below(5);
                for (std::size_t i = 0; i < chosen; ++i)
                    selection.push_back(numberFrom(in));
                try {
                    const std::vector<std::uint16_t> moved = screen->movePages(target, selection);
                    for (std::size_t i = 1; i < moved.size(); ++i)
                        FUZZ_CHECK(moved[i - 1] < moved[i], "moved numbers are not ascending");
                } catch (const kelm::InternalException&) {
                    // A page whose creation was undone cannot take a number: rolled back.
                }
                break;
            }
            case 2:
                if (history.canUndo())
                    history.undo();
                break;
            case 3:
                if (history.canRedo())
                    history.redo();
                break;
            case 4:
                runPosted();
                break;
            case 5:
                // Destroyed with whatever call is still queued.
                if (in.flag())
                    screen.reset();
                break;
            default: {
                const std::uint16_t number = numberFrom(in);
                try {
                    screen->createPage(*model, number);
                    candidates.insert(number);
                } catch (const kelm::Exception&) {
                    // A number in use, or no page built.
                }
                break;
            }
            }
        }
        runPosted();
        if (screen) {
            checkSettled(*screen, candidates);
            // Back to the start: the live pages hold the numbers they held after loading.
            while (history.canUndo())
                history.undo();
            runPosted();
            checkSettled(*screen, candidates);
            FUZZ_CHECK(liveNumbers(*screen, candidates) == live, "undoing everything changed the set of pages");
            checkTags(*model, *screen, candidates);
        }
    }
    runPosted();
    model->setUndoHandler(nullptr);
    return 0;
}
