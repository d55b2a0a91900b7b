// The Setup page on the display: the tab's rows, selection and forwarding over pages of its own
// and of the tests, the page base's refresh through real node events and UI-update events, and
// the Setup Name, Night Mode and Low Side Drivers pages over a display type that has all three.
// Screenshots "setuptab-setupname", "setuptab-nightmode" and "setuptab-lowsidedrivers".
#include "base/setuppanels_setuppanel.h"
#include "install/setuppanels_install.h"
#include "pages/setuppanels_lowsidedriverrules.h"
#include "pages/setuppanels_lowsidedriversetuppanel.h"
#include "pages/setuppanels_nightmodesetuppanel.h"
#include "pages/setuppanels_setupnamesetuppanel.h"
#include "tab/setuppanels_setuptab.h"

#include "lists/channeleditors_channelpicker.h"
#include "tab/mainframe_configuretab.h"

#include "support/actions_testresources.h"
#include "support/test_channelcompanionfixture.h"
#include "support/test_setupchannelfixture.h"

#include "catalogue/setup_displaydefinition.h"
#include "catalogue/setup_displaytypes.h"
#include "catalogue/setup_regularledset.h"
#include "channels/setup_unifiedchannel.h"
#include "document/setup_node.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/tabs/kelm_gui_wx_tabcontrol.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "model/kelm_modelselection.h"
#include "model/kelm_setupundoscope.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gui = kelm::gui::wx;

namespace {

// The first catalogue type the predicate accepts; 0 when none does.
std::uint16_t displayTypeWhere(const std::function<bool(const DisplayDefinition&)>& wanted)
{
    for (const DisplayTypeEntry& entry : displayTypeTable()) {
        DisplayDefinition definition;
        definition.setDisplayType(static_cast<std::uint16_t>(entry.id));
        if (wanted(definition))
            return static_cast<std::uint16_t>(entry.id);
    }
    return 0;
}

// A setup name and low-side drivers. No type of the catalogue has night mode as well.
std::uint16_t fullDisplayType()
{
    return displayTypeWhere([](const DisplayDefinition& d) { return d.setupNameLength > 0 && !d.lowSideDrivers.empty(); });
}

std::uint16_t nightModeDisplayType()
{
    return displayTypeWhere([](const DisplayDefinition& d) { return d.setupNameLength > 0 && d.hasNightMode; });
}

std::uint16_t ledDisplayType()
{
    return displayTypeWhere([](const DisplayDefinition& d) { return d.setupNameLength > 0 && hasRegularLedSet(d); });
}

std::uint16_t noLedDisplayType()
{
    return displayTypeWhere([](const DisplayDefinition& d) {
        return d.setupNameLength > 0 && !hasRegularLedSet(d) && d.lowSideDrivers.empty();
    });
}

// A page of the tests: it listens to page 0, counts its refreshes, fills an edit of its own
// in updateControls and writes page 0's name from the edit's handler.
class CountingPage : public SetupPanel
{
public:
    explicit CountingPage(wxWindow* parent) : SetupPanel(parent, L"CountingPage")
    {
        edit = new gui::TextEdit(this, kelm::String());   // the page's child
        edit->textChanged.connect(this, [this](const kelm::String& text) { onEdited(text); });
    }
    ~CountingPage() override { detach(); }

    void setSetup(std::shared_ptr<Setup> setup) override
    {
        const UpdatingScope updating(*this);
        detach();
        SetupPanel::setSetup(std::move(setup));
        if (this->setup()) {
            listened = this->setup()->page(0);
            if (listened)
                listened->addListener(this);
        }
        updateControls();
    }

    void updateControls() override
    {
        ++updates;
        if (!setup())
            return;
        const UpdatingScope updating(*this);
        // A change of the page's own control, as every page makes while it fills them.
        edit->SetValue(kelm::String::fromUtf8("refresh " + std::to_string(updates)));
    }

    void onEdited(const kelm::String& text)
    {
        const auto step = beginEdit(kelm::String(L"Edit from the page"));
        if (!step)
            return;
        ++writes;
        listened->setString(VID_NAME, text);
    }

    bool showSetupItem(const kelm::RCPtr<SetupItem>& item) override
    {
        asked.push_back(item.get());
        return claims;
    }
    void cut() override { ++cuts; }
    bool canCut() override { return true; }

    gui::TextEdit* edit = nullptr;
    kelm::RCPtr<SetupItemImpl> listened;
    int updates = 0;
    int writes = 0;
    int cuts = 0;
    bool claims = false;
    std::vector<const SetupItem*> asked;

private:
    void detach()
    {
        if (listened)
            listened->removeListener(this);
        listened.reset();
    }
};

// Pages of the tests under keys of the tab's rows while it lives; the keys' earlier pages
// come back after.
class TestPages
{
public:
    TestPages()
    {
        // "leds" applies only with regular LEDs; "page_select" always, and is no SetupPanel;
        // "monitored_channels" always, and claims items when asked to.
        SetupTab::registerPage(L"leds", [this](wxWindow* parent) -> wxWindow* { return leds = new CountingPage(parent); });
        SetupTab::registerPage(L"page_select",
                               [this](wxWindow* parent) -> wxWindow* { return plain = new wxPanel(parent); });
        SetupTab::registerPage(L"monitored_channels",
                               [this](wxWindow* parent) -> wxWindow* { return claiming = new CountingPage(parent); });
    }
    ~TestPages()
    {
        for (const wchar_t* key : {L"leds", L"page_select", L"monitored_channels"})
            SetupTab::registerPage(key, {});
    }
    TestPages(const TestPages&) = delete;
    TestPages& operator=(const TestPages&) = delete;

    CountingPage* leds = nullptr;
    wxPanel* plain = nullptr;
    CountingPage* claiming = nullptr;
};

class SetupTabTest : public SetupChannelTest
{
protected:
    SetupTabTest()
    {
        actions_test::loadShippedIcons();
        setuppanels::registerPages();
        useSetup(newSetupModel(fullDisplayType()));
    }

    ~SetupTabTest() override
    {
        wxFrame* const going = frame.release();
        going->Destroy();
        testsupport::runEventLoopUntil([going] { return !wxTheApp->IsScheduledForDestruction(going); });
        // The other tests of the program build their own pages.
        for (const wchar_t* key : {L"setup_name", L"night_mode", L"low_side_drivers"})
            SetupTab::registerPage(key, {});
        ConfigureTab::registerPage(L"setup", nullptr);
        ConfigureTab::registerPage(L"logger", nullptr);
    }

    std::shared_ptr<SetupModel> shared() { return std::dynamic_pointer_cast<SetupModel>(model().shared_from_this()); }

    SetupTab* makeTab(bool withSetup = true)
    {
        // The channels made so far reach the channel lists.
        model().flushNodeEvents();
        auto* const tab = new SetupTab(frame.get());   // the frame's child
        testsupport::showAloneInFrame(*frame, *tab, wxSize(760, 420), true);
        if (withSetup)
            tab->setSetup(shared());
        return tab;
    }

    // The node events delivered, then the UI-update pass the toolkit would send the page.
    void nextUpdatePass(wxWindow& page)
    {
        model().flushNodeEvents();
        wxUpdateUIEvent event(page.GetId());
        event.SetEventObject(&page);
        page.ProcessWindowEvent(event);
    }

    static std::vector<std::string> shownKeys(SetupTab& tab)
    {
        std::vector<std::string> keys;
        kelm::ModelProxyHide& proxy = tab.proxy();
        for (int row = 0; row < proxy.rowCount(kelm::ModelIndex::invalid()); ++row) {
            const kelm::ModelIndex source = proxy.mapToSource(proxy.index(row, 0, kelm::ModelIndex::invalid()));
            keys.push_back(tab.items().rowAt(source.row()).key.toUtf8());
        }
        return keys;
    }

    kelm::RCPtr<SetupItem> eventManager()
    {
        if (kelm::RCPtr<SetupItem> found = model().eventManagerChannel())
            return found;
        return kelm::RCPtr<SetupItem>(model().addChannel(4, kelm::String(L"EVENT MGR")).get());
    }

    // A gauge of page 0 carrying the settings of the display's first low-side driver.
    kelm::RCPtr<SetupItem> driverItem(const char* name)
    {
        const LowSideDriver& driver = model().displayDefinition().lowSideDrivers.front();
        return edit([&] {
            kelm::RCPtr<SetupItem> item = model().page(0)->insertChild(TID_GAUGE, -1);
            item->setString(VID_NAME, kelm::String::fromUtf8(name));
            item->insertValueT(VID_GAUGE, static_cast<std::uint16_t>(driver.gaugeType));
            item->insertValueT(VID_IDNUM, driver.id);
            return item;
        });
    }

    // The channel lists of the designer's setups.
    EveryCompanion m_companions;
    std::unique_ptr<wxFrame> frame{new wxFrame(nullptr, wxID_ANY, L"Setup tab", wxPoint(40, 40))};
};

} // namespace

TEST_F(SetupTabTest, RowsFollowTheDisplayAndTheRegisteredPages)
{
    ASSERT_NE(fullDisplayType(), 0);
    ASSERT_NE(noLedDisplayType(), 0);
    TestPages pages;
    SetupTab* const tab = makeTab(false);
    // Without a setup every row is hidden.
    EXPECT_TRUE(shownKeys(*tab).empty());
    EXPECT_FALSE(tab->selectPage(L"setup_name"));

    // A key without a registered page has no row at all.
    useSetup(newSetupModel(noLedDisplayType()));
    tab->setSetup(shared());
    EXPECT_EQ(tab->page(L"odometer"), nullptr);
    EXPECT_EQ(tab->items().rows().size(), 6u);
    const std::vector<std::string> keys = shownKeys(*tab);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "leds"), 0);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "low_side_drivers"), 0);
    EXPECT_EQ(keys.front(), "setup_name");
    EXPECT_NE(std::find(keys.begin(), keys.end(), "page_select"), keys.end());

    // Choosing Setup Name names it; a known key not offered answers true and keeps the
    // selection; unknown keys answer false.
    ASSERT_TRUE(tab->selectPage(L"setup_name"));
    EXPECT_EQ(tab->currentPageName().toUtf8(), "setup_name");
    EXPECT_EQ(tab->shownPage(), tab->page(L"setup_name"));
    EXPECT_TRUE(tab->selectPage(L"leds"));
    EXPECT_EQ(tab->currentPageName().toUtf8(), "setup_name");
    EXPECT_FALSE(tab->selectPage(L"Setup_Name"));
    EXPECT_FALSE(tab->selectPage(L"odometer"));
    tab->list()->setRootSelection(kelm::ModelSelection());
    EXPECT_EQ(tab->currentPageName().toUtf8(), "");
}

// The start-up registration puts the tab into the configure tab's "Setup" place.
TEST_F(SetupTabTest, TheConfigureTabsSetupPlaceHoldsTheTab)
{
    auto* const configure = new ConfigureTab(frame.get(), nullptr);   // the frame's child
    testsupport::showAloneInFrame(*frame, *configure, wxSize(900, 560), true);
    configure->setSetup(shared());
    ASSERT_TRUE(configure->selectPage(L"setup"));
    auto* const tab = dynamic_cast<SetupTab*>(configure->currentPagePanel());
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->GetName(), L"SetupTab");
    // Built on first use, with the configure tab's setup.
    const std::vector<std::string> keys = shownKeys(*tab);
    EXPECT_EQ(keys, (std::vector<std::string>{"setup_name", "low_side_drivers"}));
    EXPECT_TRUE(tab->selectPage(L"low_side_drivers"));
    EXPECT_EQ(tab->shownPage(), tab->page(L"low_side_drivers"));
    // Night mode is a page of the tab that this display does not offer.
    ASSERT_NE(tab->page(L"night_mode"), nullptr);
    EXPECT_TRUE(tab->selectPage(L"night_mode"));
    EXPECT_EQ(tab->shownPage(), tab->page(L"low_side_drivers"));
}

TEST_F(SetupTabTest, ANewSetupThatDoesNotOfferTheShownPageShowsTheFirstItOffers)
{
    ASSERT_NE(ledDisplayType(), 0);
    TestPages pages;
    useSetup(newSetupModel(ledDisplayType()));
    SetupTab* const tab = makeTab();
    ASSERT_TRUE(tab->selectPage(L"leds"));
    ASSERT_EQ(tab->shownPage(), pages.leds);

    useSetup(newSetupModel(noLedDisplayType()));
    tab->setSetup(shared());
    EXPECT_EQ(tab->shownPage(), tab->page(L"setup_name"));
    EXPECT_EQ(tab->currentPageName().toUtf8(), "setup_name");
    // Every page has the new setup.
    EXPECT_EQ(pages.leds->setup(), shared());
    EXPECT_EQ(dynamic_cast<SetupPanel*>(tab->page(L"night_mode"))->setup(), shared());
}

TEST_F(SetupTabTest, EditCommandsReachOnlyASetupPanel)
{
    TestPages pages;
    useSetup(newSetupModel(ledDisplayType()));
    SetupTab* const tab = makeTab();

    ASSERT_TRUE(tab->selectPage(L"page_select"));
    ASSERT_EQ(tab->shownPage(), pages.plain);
    tab->cut();
    EXPECT_FALSE(tab->canCut());
    EXPECT_FALSE(tab->deleteSelection());
    EXPECT_EQ(pages.leds->cuts + pages.claiming->cuts, 0);

    ASSERT_TRUE(tab->selectPage(L"leds"));
    tab->cut();
    EXPECT_EQ(pages.leds->cuts, 1);
    EXPECT_TRUE(tab->canCut());
    // A page that keeps the base's hooks: nothing, and false.
    ASSERT_TRUE(tab->selectPage(L"setup_name"));
    tab->cut();
    tab->paste();
    tab->selectAll();
    EXPECT_FALSE(tab->canCut());
    EXPECT_FALSE(tab->canPaste());
    EXPECT_FALSE(tab->canSelectAll());
    EXPECT_FALSE(tab->canDelete());
    EXPECT_EQ(pages.leds->cuts, 1);
}

TEST_F(SetupTabTest, ShowSetupItemAsksThePagesInOrderUntilOneClaims)
{
    TestPages pages;
    useSetup(newSetupModel(ledDisplayType()));
    SetupTab* const tab = makeTab();
    ASSERT_TRUE(tab->selectPage(L"setup_name"));
    const kelm::RCPtr<SetupItem> item(model().page(0).get());

    EXPECT_FALSE(tab->showSetupItem(item));
    EXPECT_EQ(pages.leds->asked.size(), 1u);
    EXPECT_EQ(pages.claiming->asked.size(), 1u);
    EXPECT_EQ(tab->currentPageName().toUtf8(), "setup_name");

    // The LEDs page comes first and declines; the next one claims and is shown.
    pages.claiming->claims = true;
    EXPECT_TRUE(tab->showSetupItem(item));
    EXPECT_EQ(pages.leds->asked.size(), 2u);
    EXPECT_EQ(tab->currentPageName().toUtf8(), "monitored_channels");
    EXPECT_EQ(tab->shownPage(), pages.claiming);
}

TEST_F(SetupTabTest, ABurstOfNodeEventsIsOneRefreshAtTheNextUpdatePass)
{
    TestPages pages;
    useSetup(newSetupModel(ledDisplayType()));
    SetupTab* const tab = makeTab();
    CountingPage& page = *pages.leds;
    ASSERT_TRUE(tab->selectPage(L"leds"));
    const std::vector<std::string> before = history();
    // setSetup refreshed the page itself, and its own edit wrote nothing.
    EXPECT_GE(page.updates, 1);
    EXPECT_EQ(page.writes, 0);
    EXPECT_FALSE(page.isDirty());

    edit([&] {
        for (int n = 0; n < 20; ++n)
            page.listened->setString(VID_NAME, kelm::String::fromUtf8("name " + std::to_string(n)));
    });
    const std::vector<std::string> afterEdit = history();
    const int updates = page.updates;
    nextUpdatePass(page);
    EXPECT_EQ(page.updates, updates + 1);
    nextUpdatePass(page);
    EXPECT_EQ(page.updates, updates + 1);
    // The refresh changed the page's edit; that wrote nothing and opened no step.
    EXPECT_EQ(page.writes, 0);
    EXPECT_EQ(history(), afterEdit);
    EXPECT_EQ(history().size(), before.size() + 1);

    // The user's change of the same edit is one named step.
    page.edit->SetValue(L"typed");
    EXPECT_EQ(page.writes, 1);
    EXPECT_EQ(history().back(), "Edit from the page");
}

TEST_F(SetupTabTest, AnEmptySetupLeavesNoRegistrationAndInertHandlers)
{
    TestPages pages;
    useSetup(newSetupModel(ledDisplayType()));
    SetupTab* const tab = makeTab();
    CountingPage& page = *pages.leds;
    const kelm::RCPtr<SetupItemImpl> page0 = model().page(0);
    tab->setSetup(nullptr);
    EXPECT_EQ(page.setup(), nullptr);
    EXPECT_TRUE(shownKeys(*tab).empty());
    edit([&] { page0->setString(VID_NAME, L"renamed"); });
    model().flushNodeEvents();
    EXPECT_FALSE(page.isDirty());
    const std::vector<std::string> before = history();
    page.edit->SetValue(L"typed");
    EXPECT_EQ(page.writes, 0);
    EXPECT_EQ(history(), before);
}

TEST_F(SetupTabTest, SetupNamePageShowsAndWritesTheName)
{
    ASSERT_NE(fullDisplayType(), 0);
    SetupTab* const tab = makeTab();
    auto* const page = dynamic_cast<SetupNameSetupPanel*>(tab->page(L"setup_name"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(tab->selectPage(L"setup_name"));
    const std::size_t limit = model().displayDefinition().setupNameLength;
    ASSERT_GT(limit, 3u);

    model().setSetupName("Car");
    nextUpdatePass(*page);
    EXPECT_EQ(page->edit()->GetValue(), L"Car");
    const std::vector<std::string> before = history();
    // The stored name again: no step.
    page->edit()->SetValue(L"Car");
    EXPECT_EQ(history(), before);

    page->edit()->SetValue(L"Bike");
    EXPECT_EQ(model().setupName(), "Bike");
    ASSERT_EQ(history().size(), before.size() + 1);
    EXPECT_EQ(history().back(), "Set setup name");
    testsupport::saveScreenshot(tab, "setuptab-setupname");

    // Undo marks the page dirty; the next pass shows the old name.
    m_history.undo();
    EXPECT_EQ(model().setupName(), "Car");
    nextUpdatePass(*page);
    EXPECT_EQ(page->edit()->GetValue(), L"Car");

    // Input beyond the display's length is refused.
    page->edit()->SetValue(wxString(limit, L'x'));
    EXPECT_EQ(model().setupName(), std::string(limit, 'x'));
    page->edit()->AppendText(L"z");
    EXPECT_EQ(page->edit()->GetValue().length(), limit);
    EXPECT_EQ(model().setupName(), std::string(limit, 'x'));

    // A stored name longer than the display allows is shown in full, and no longer input goes in.
    const std::string longName(limit + 3, 'y');
    edit([&] { model().page(0)->setUtf8(VID_SETUP_NAME, longName.c_str()); });
    nextUpdatePass(*page);
    EXPECT_EQ(page->edit()->GetValue().ToStdString(), longName);
    page->edit()->AppendText(L"z");
    EXPECT_EQ(page->edit()->GetValue().ToStdString(), longName);
}

TEST_F(SetupTabTest, SetupNamePageWithoutPageZeroShowsUndefinedAndWritesNothing)
{
    edit([&] { model().page(0)->removeFromParent(); });
    ASSERT_FALSE(model().page(0));
    SetupTab* const tab = makeTab();
    auto* const page = dynamic_cast<SetupNameSetupPanel*>(tab->page(L"setup_name"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->edit()->GetValue(), L"Undefined");
    const std::vector<std::string> before = history();
    const auto revision = model().revision();
    page->edit()->SetValue(L"Named");
    EXPECT_EQ(history(), before);
    EXPECT_EQ(model().revision(), revision);
}

TEST_F(SetupTabTest, NightModePageBindsReferenceThreeOfTheEventManager)
{
    ASSERT_NE(nightModeDisplayType(), 0);
    useSetup(newSetupModel(nightModeDisplayType()));
    const kelm::RCPtr<SetupItem> events = eventManager();
    const kelm::RCPtr<SetupItem> trigger = output("Night Switch");
    SetupTab* const tab = makeTab();
    auto* const page = dynamic_cast<NightModeSetupPanel*>(tab->page(L"night_mode"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(tab->selectPage(L"night_mode"));
    EXPECT_EQ(page->listenedItem().get(), events.get());
    EXPECT_EQ(page->picker()->pickedChannel(), nullptr);

    page->picker()->setChannelByName(L"Night Switch");
    EXPECT_EQ(events->getReference(NightModeSetupPanel::TriggerReference).get(), trigger.get());
    EXPECT_EQ(history().back(), "Change night mode control setup");
    nextUpdatePass(*page);
    ASSERT_NE(page->picker()->pickedChannel(), nullptr);
    EXPECT_EQ(page->picker()->pickedChannel()->name().toUtf8(), "Night Switch");
    testsupport::saveScreenshot(tab, "setuptab-nightmode");

    page->picker()->clearChannel();
    EXPECT_EQ(events->getReference(NightModeSetupPanel::TriggerReference), nullptr);
    EXPECT_FALSE(events->getReferenceVid(NightModeSetupPanel::TriggerReference));

    // Removed and made again: the next refresh moves the listener to the new item.
    edit([&] { events->removeFromParent(); });
    const kelm::RCPtr<SetupItem> again(model().addChannel(4, kelm::String(L"EVENT MGR")).get());
    model().flushNodeEvents();
    page->updateControls();
    EXPECT_EQ(page->listenedItem().get(), again.get());
    edit([&] { again->insertValueT(VID_SCREEN_BRIGHT_NIGHT, std::uint8_t{30}); });
    model().flushNodeEvents();
    EXPECT_TRUE(page->isDirty());
}

TEST_F(SetupTabTest, NightModePageWithoutTheEventManagerLeavesThePicker)
{
    useSetup(newSetupModel(nightModeDisplayType()));
    output("Night Switch");
    if (const kelm::RCPtr<SetupItem> events = model().eventManagerChannel())
        edit([&] { events->removeFromParent(); });
    ASSERT_FALSE(model().eventManagerChannel());
    SetupTab* const tab = makeTab();
    auto* const page = dynamic_cast<NightModeSetupPanel*>(tab->page(L"night_mode"));
    ASSERT_NE(page, nullptr);
    const auto revision = model().revision();
    page->picker()->setChannelByName(L"Night Switch");
    EXPECT_EQ(model().revision(), revision);
    // The refresh finds no item and leaves what the user picked.
    page->updateControls();
    ASSERT_NE(page->picker()->pickedChannel(), nullptr);
    EXPECT_EQ(page->picker()->pickedChannel()->name().toUtf8(), "Night Switch");
}

TEST_F(SetupTabTest, LowSideDriverPageBindsTheOutputsChannel)
{
    const std::vector<LowSideDriver>& drivers = model().displayDefinition().lowSideDrivers;
    ASSERT_FALSE(drivers.empty());
    // A new setup carries the outputs' items; the first output's is named for the test, a
    // copy goes after it, and the second output loses its item.
    kelm::RCPtr<SetupItem> first = setuppanels::findDriverItem(&model(), drivers.front());
    if (first)
        edit([&] { first->setString(VID_NAME, L"LSD1"); });
    else
        first = driverItem("LSD1");
    const kelm::RCPtr<SetupItem> second = driverItem("LSD1 copy");
    if (drivers.size() > 1) {
        if (const kelm::RCPtr<SetupItem> other = setuppanels::findDriverItem(&model(), drivers[1]))
            edit([&] { other->removeFromParent(); });
    }
    const kelm::RCPtr<SetupItem> fan = output("Fan");
    SetupTab* const tab = makeTab();
    auto* const page = dynamic_cast<LowSideDriverSetupPanel*>(tab->page(L"low_side_drivers"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(tab->selectPage(L"low_side_drivers"));
    ASSERT_EQ(page->pickers().size(), drivers.size());
    EXPECT_EQ(page->rows()->GetItemCount(), 2 * drivers.size());

    const std::size_t steps = history().size();
    page->pickers()[0]->setChannelByName(L"Fan");
    ASSERT_EQ(history().size(), steps + 1);
    EXPECT_EQ(history().back(), "Set Low Side Driver 'LSD1' input channel to 'Fan'.");
    // Of two items of the same output the first in group order is changed.
    EXPECT_EQ(first->getReference(LowSideDriverSetupPanel::ChannelReference).get(), fan.get());
    EXPECT_EQ(second->getReference(LowSideDriverSetupPanel::ChannelReference), nullptr);
    testsupport::saveScreenshot(tab, "setuptab-lowsidedrivers");

    // The second item's reference does not show; the first's does after a refresh.
    edit([&] { second->setReference(LowSideDriverSetupPanel::ChannelReference, VID_NAME, *output("Pump")); });
    page->pickers()[0]->clearChannel();
    EXPECT_EQ(history().back(), "Clear Low Side Driver 'LSD1'");
    EXPECT_EQ(first->getReference(LowSideDriverSetupPanel::ChannelReference), nullptr);
    nextUpdatePass(*page);
    EXPECT_EQ(page->pickers()[0]->pickedChannel(), nullptr);

    // An output without an item writes nothing.
    if (drivers.size() > 1) {
        const auto revision = model().revision();
        page->pickers()[1]->setChannelByName(L"Fan");
        EXPECT_EQ(model().revision(), revision);
    }

    // Closing the setup leaves no rows.
    tab->setSetup(nullptr);
    EXPECT_TRUE(page->pickers().empty());
    EXPECT_EQ(page->rows()->GetItemCount(), 0u);
}

TEST_F(SetupTabTest, LowSideDriverPageOfADisplayWithoutDriversShowsHeadingAndInfoOnly)
{
    useSetup(newSetupModel(noLedDisplayType()));
    auto* const page = new LowSideDriverSetupPanel(frame.get());   // the frame's child
    testsupport::showAloneInFrame(*frame, *page, wxSize(500, 300), true);
    page->setSetup(shared());
    EXPECT_TRUE(page->pickers().empty());
    EXPECT_EQ(page->rows()->GetItemCount(), 0u);
    EXPECT_TRUE(page->heading()->IsShown());
    EXPECT_TRUE(page->info()->IsShown());
}
