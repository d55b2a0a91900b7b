// The screens of one setup: every page item of the setup's pages group as a ScreenPage, keyed
// by page number and kept in step with the storage. Moves rewrite numbers only (no page item
// changes its place in the group); number changes that undo and redo make arrive as node
// events and are applied once per batch by a call posted to the GUI thread. Also the naming
// of screen numbers.
#pragma once

#include "document/setup_companions.h"
#include "document/setup_node.h"
#include "document/setup_nodeevent.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class Gauge;
class ScreenPage;
class Setup;
class SetupModel;

class Screen final : public SetupScreen, public kelm::GuardedObject, public SetupNodeListener
{
public:
    // Gets the setup item's pages group (made when missing) and listens to it.
    explicit Screen(SetupModel& model);
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    ~Screen() override;

    SetupModel& model() const { return m_model; }

    // ---- SetupScreen ----
    // A ScreenPage for every page item; an item without VID_IDNUM is logged and skipped, a
    // later item of a number replaces an earlier one. pagesChanged when the list changed.
    void loadPages() override;
    // The item of that page; null when there is none or its item left the group.
    kelm::RCPtr<SetupItemImpl> page(int number) const override;
    // kelm::InternalException "Screen::createPage(%0): screen already exists" for a number in
    // use; otherwise the page is built, copied into the group in the step "Create Screen %0"
    // and added to the map (not loaded, its gauge model's update depth left raised).
    kelm::RCPtr<SetupItemImpl> createPage(Setup& setup, int number) override;
    void setFileName(const kelm::String& name) override { setLocalFileName(name); }
    // pageTitleOfItem.
    kelm::String pageDisplayName(SetupItem& page) const override;

    // ---- pages ----
    // Null when there is no page of that number; kelm::InternalException "Screen::page: null
    // page found in map" for an entry without a page.
    std::shared_ptr<ScreenPage> screenPage(std::uint16_t number) const;
    // Ascending, without 0: the pages of the last loadPages as moves, removals and the
    // synchronisations of undo and redo have left them.
    const std::vector<std::uint16_t>& pageNumbers() const { return m_pageNumbers; }
    // True when there is no page of that number or its page is special.
    bool isSpecialScreen(std::uint16_t number) const;
    // Writes VID_LOCAL_FILENAME on page 0; nothing without page 0.
    void setLocalFileName(const kelm::String& path);

    // Moves page a to b, the pages between shifting by one place (gaps included), in the
    // step "Move screen page %0 to %1". kelm::InternalException "Move Page: from page %0 does
    // not exist", "Move Page: to page %0 does not exist", "Move Page: Cannot move screen
    // type." before any change; a failure on the way rolls the map and the storage back.
    void movePage(std::uint16_t from, std::uint16_t to);
    // Moves the selected ordinary pages together before the page numbered target (at the
    // end when target is no ordinary page) in the step "Move screen pages"; answers the new
    // numbers of the moved pages, ascending. Rolled back as movePage.
    std::vector<std::uint16_t> movePages(std::uint16_t target, const std::vector<std::uint16_t>& numbers);

    // A deferred number synchronisation is queued.
    bool syncPending() const { return m_syncPending; }

    void onSetupNodeEvent(const SetupNodeEvent& event) override;

    // Emitted by the gauge models of the pages after each gauge change.
    kelm::Signal<Gauge*> gaugeChanged;
    // A page's content, settings or number changed.
    kelm::Signal<std::uint16_t> pageChanged;
    // The set or the order of the pages changed.
    kelm::Signal<> pagesChanged;

private:
    using PageMap = std::map<std::uint16_t, std::shared_ptr<ScreenPage>>;

    void synchronise();
    // Runs a queued synchronisation now.
    void settlePendingSync();
    // Pages whose items left the group are taken out of the map; answers their numbers.
    std::vector<std::uint16_t> dropRemovedPages();
    // Page items inserted into the group under a number without a live page get their page;
    // answers their numbers.
    std::vector<std::uint16_t> takeUpInsertedPages();
    // The numbers of the map's pages but 0 whose items are in the group, ascending (a page
    // whose creation was undone is not listed while its removal waits to be synchronised).
    std::vector<std::uint16_t> livePageNumbers() const;
    // Drops empty entries and gives every page its key as number.
    void settleNumbers();
    void writeNumber(ScreenPage& page, std::uint16_t number);

    SetupModel& m_model;
    kelm::RCPtr<SetupGroup> m_pagesGroup;
    PageMap m_pages;
    std::vector<std::uint16_t> m_pageNumbers;
    bool m_syncPending = false;
    bool m_insertPending = false;
    bool m_removalPending = false;
};

// Registers Screen as the setups' screen companion.
void installScreenCompanion();

// The screens model of the setup; null when it has none or it is no Screen.
Screen* screenOf(const Setup& setup);

// ---- naming of screen numbers ----

// "All Screens" (0), "No CAN Rx Screen" (252), "Splash Screen" (253), and on family-8 displays
// "Alarm Screen" (5) and "On Change Screen" (6); empty for every other number.
kelm::String screenName(const Setup& setup, std::uint16_t number);
// screenName; when that is empty and the number is at most the screen count, the number.
kelm::String screenIdText(const Setup& setup, std::uint16_t number);
// "<n>: <name>" for a named item, else screenName, else empty.
kelm::String pageLabel(SetupItem& item, std::uint16_t number);
// pageLabel; else screenIdText above the screen count, "Screen %0" up to it.
kelm::String pageTitle(SetupItem& item, std::uint16_t number);
// pageTitle with the item's VID_IDNUM (0 when absent).
kelm::String pageTitleOfItem(SetupItem& item);
// pageTitle of that page; empty when there is none.
kelm::String pageTitleOf(const Setup& setup, std::uint16_t number);
// VID_IDNUM present and within 1 to 16382.
bool isDisplayPageItem(SetupItem& item);
