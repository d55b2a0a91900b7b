#include "screens/setup_screen.h"

#include "catalogue/setup_displaydefinition.h"
#include "gauges/setup_gaugemodel.h"
#include "model/setup_resourcepage.h"
#include "model/setup_setupmodel.h"
#include "screens/setup_screenpage.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "base/kelm_stringarg.h"
#include "core/kelm_messagedelegate.h"
#include "core/kelm_messagedelegateserver.h"
#include "model/kelm_setupundoscope.h"

#include <algorithm>
#include <set>
#include <utility>

namespace {

// The highest number of a page the display shows; the numbers above hold designer data.
constexpr std::uint16_t LastDisplayPageNumber = 16382;

bool storedNumber(SetupItem& item, std::uint16_t& number)
{
    return item.getValue(VID_IDNUM, &number, sizeof number);
}

} // namespace

Screen::Screen(SetupModel& model) : m_model(model)
{
    if (const kelm::RCPtr<SetupItemImpl> setupItem = m_model.setupItem())
        m_pagesGroup = setupItem->childGroup(TID_SCREEN_PAGES, true);
    if (m_pagesGroup)
        m_pagesGroup->addListener(this);
}

Screen::~Screen()
{
    if (m_pagesGroup)
        m_pagesGroup->removeListener(this);
    m_pages.clear();
}

// ---- loading ----

void Screen::loadPages()
{
    auto* group = dynamic_cast<SetupGroupImpl*>(m_pagesGroup.get());
    const std::int32_t count = group ? group->size() : 0;
    for (std::int32_t index = 0; index < count; ++index) {
        kelm::RCPtr<SetupItemImpl> item = group->implAt(index);
        std::uint16_t number = 0;
        if (!item || !storedNumber(*item, number)) {
            if (const auto logger = kelm::logging::Logger::instance())
                logger->log(kelm::logging::Level::Error, "Screen at index ", index, " does not have a VID_IDNUM");
            continue;
        }
        auto page = std::make_shared<ScreenPage>(*this, number, std::move(item));
        page->load();
        m_pages[number] = std::move(page);
    }
    std::vector<std::uint16_t> numbers;
    for (const auto& [number, page] : m_pages) {
        if (number != 0)
            numbers.push_back(number);
    }
    if (numbers == m_pageNumbers)
        return;
    m_pageNumbers = std::move(numbers);
    pagesChanged.emit();
}

kelm::RCPtr<SetupItemImpl> Screen::page(int number) const
{
    if (number < 0 || number > 0xFFFF)
        return nullptr;
    const std::shared_ptr<ScreenPage> found = screenPage(static_cast<std::uint16_t>(number));
    // A page whose item left the group (its creation undone) is no page of the setup.
    return found && found->pageItem() && found->pageItem()->isAttached() ? found->pageItem() : nullptr;
}

std::shared_ptr<ScreenPage> Screen::screenPage(std::uint16_t number) const
{
    const auto entry = m_pages.find(number);
    if (entry == m_pages.end())
        return nullptr;
    if (!entry->second)
        throw kelm::InternalException(kelm::translate(L"Screen::page: null page found in map"));
    return entry->second;
}

bool Screen::isSpecialScreen(std::uint16_t number) const
{
    const auto entry = m_pages.find(number);
    return entry == m_pages.end() || !entry->second || entry->second->isSpecialScreen();
}

void Screen::setLocalFileName(const kelm::String& path)
{
    if (const kelm::RCPtr<SetupItemImpl> allScreens = page(0))
        allScreens->setString(VID_LOCAL_FILENAME, path);
}

kelm::String Screen::pageDisplayName(SetupItem& page) const
{
    return pageTitleOfItem(page);
}

kelm::RCPtr<SetupItemImpl> Screen::createPage(Setup& setup, int number)
{
    const std::uint16_t n = checkedPageNumber(number);
    if (page(n))
        throw kelm::InternalException(kelm::translate(L"Screen::createPage(%0): screen already exists").arg(n));
    kelm::SetupUndoScope scope(setup, kelm::translate(L"Create Screen %0").arg(n));
    kelm::RCPtr<SetupItemImpl> item = createScreenPage(setup, n);
    auto page = std::make_shared<ScreenPage>(*this, n, item);
    // Held until the page is loaded: the page's tree is not built yet.
    page->gaugeModel()->beginUpdate();
    m_pages[n] = std::move(page);
    scope.end();
    return item;
}

// ---- moves ----

void Screen::writeNumber(ScreenPage& page, std::uint16_t number)
{
    const kelm::RCPtr<SetupItemImpl>& item = page.pageItem();
    if (!item || !item->insertValueT(VID_IDNUM, number))
        throw kelm::InternalException(kelm::translate(L"Screen %0: could not store its new number %1")
                                          .arg(page.number())
                                          .arg(number));
}

void Screen::settleNumbers()
{
    for (auto entry = m_pages.begin(); entry != m_pages.end();) {
        if (!entry->second) {
            entry = m_pages.erase(entry);
            continue;
        }
        entry->second->setNumber(entry->first);
        ++entry;
    }
}

namespace {

// Puts the map back and gives every page its old number again.
template <class Map>
void restorePages(Map& pages, const Map& saved)
{
    pages = saved;
    for (const auto& [number, page] : pages) {
        if (page)
            page->setNumber(number);
    }
}

} // namespace

void Screen::movePage(std::uint16_t from, std::uint16_t to)
{
    if (from == to)
        return;
    settlePendingSync();
    if (!screenPage(from))
        throw kelm::InternalException(kelm::translate(L"Move Page: from page %0 does not exist").arg(from));
    if (!screenPage(to))
        throw kelm::InternalException(kelm::translate(L"Move Page: to page %0 does not exist").arg(to));
    if (isSpecialScreen(from) || isSpecialScreen(to))
        throw kelm::InternalException(kelm::translate(L"Move Page: Cannot move screen type."));

    kelm::SetupUndoScope scope(m_model, kelm::translate(L"Move screen page %0 to %1").arg(from).arg(to));
    const PageMap saved = m_pages;
    const std::shared_ptr<ScreenPage> moving = m_pages[from];
    // The entry of source moves to target: a page is renumbered, a gap stays a gap.
    const auto shift = [this](std::uint16_t source, std::uint16_t target) {
        const auto entry = m_pages.find(source);
        std::shared_ptr<ScreenPage> page = entry != m_pages.end() ? entry->second : nullptr;
        if (page) {
            writeNumber(*page, target);
            m_pages[target] = std::move(page);
        } else {
            m_pages.erase(target);
        }
    };
    try {
        if (from < to) {
            for (std::uint32_t h = from + 1U; h <= to; ++h)
                shift(static_cast<std::uint16_t>(h), static_cast<std::uint16_t>(h - 1));
        } else {
            for (std::uint32_t h = from; h > to; --h)
                shift(static_cast<std::uint16_t>(h - 1), static_cast<std::uint16_t>(h));
        }
        writeNumber(*moving, to);
        m_pages[to] = moving;
        settleNumbers();
    } catch (...) {
        restorePages(m_pages, saved);
        scope.cancel();
        throw;
    }
    // A gap in the range moves with it: the set of numbers can change.
    m_pageNumbers = livePageNumbers();
    scope.end();
    pagesChanged.emit();
    for (std::uint32_t number = std::min(from, to); number <= std::max(from, to); ++number)
        pageChanged.emit(static_cast<std::uint16_t>(number));
}

std::vector<std::uint16_t> Screen::movePages(std::uint16_t target, const std::vector<std::uint16_t>& numbers)
{
    settlePendingSync();
    std::vector<std::uint16_t> ordinary;
    for (const std::uint16_t number : m_pageNumbers) {
        if (!isSpecialScreen(number))
            ordinary.push_back(number);
    }
    const auto positionOf = [&ordinary](std::uint16_t number) {
        return static_cast<std::size_t>(std::find(ordinary.begin(), ordinary.end(), number) - ordinary.begin());
    };
    std::set<std::size_t> selected;
    for (const std::uint16_t number : numbers) {
        const std::size_t position = positionOf(number);
        if (position < ordinary.size())
            selected.insert(position);
    }
    // The selection, in its own order, goes where the target stands among the pages left over,
    // so a target inside the selection (a drop onto itself) keeps the order as it is.
    const std::size_t end = positionOf(target);
    std::vector<std::uint16_t> order;
    std::vector<std::uint16_t> chosen;
    std::vector<std::uint16_t> after;
    for (std::size_t i = 0; i < ordinary.size(); ++i) {
        if (selected.count(i) != 0)
            chosen.push_back(ordinary[i]);
        else
            (i < end ? order : after).push_back(ordinary[i]);
    }
    order.insert(order.end(), chosen.begin(), chosen.end());
    order.insert(order.end(), after.begin(), after.end());

    kelm::SetupUndoScope scope(m_model, kelm::translate(L"Move screen pages"));
    const PageMap saved = m_pages;
    std::vector<std::uint16_t> moved;
    std::set<std::uint16_t> changed;
    try {
        for (std::size_t slot = 0; slot < ordinary.size(); ++slot) {
            const std::uint16_t oldNumber = order[slot];
            const std::uint16_t newNumber = ordinary[slot];
            const std::shared_ptr<ScreenPage>& page = saved.at(oldNumber);
            writeNumber(*page, newNumber);
            m_pages[newNumber] = page;
            if (selected.count(positionOf(oldNumber)) != 0)
                moved.push_back(newNumber);
            if (oldNumber != newNumber) {
                changed.insert(oldNumber);
                changed.insert(newNumber);
            }
        }
        settleNumbers();
    } catch (...) {
        restorePages(m_pages, saved);
        scope.cancel();
        throw;
    }
    scope.end();
    std::sort(moved.begin(), moved.end());
    pagesChanged.emit();
    for (const std::uint16_t number : changed)
        pageChanged.emit(number);
    return moved;
}

// ---- following the storage ----

void Screen::settlePendingSync()
{
    // The map may still hold the numbers from before an undo whose synchronisation has not
    // run: a move must start from the stored numbers.
    if (m_syncPending)
        synchronise();
}

void Screen::onSetupNodeEvent(const SetupNodeEvent& event)
{
    // Page items put back into the group (a creation redone) are taken up by the same call.
    const bool ofPages = event.node().get() == m_pagesGroup.get();
    const bool inserted = ofPages && event.has(NODE_GROUP | NODE_INSERTED);
    // Page items taken out of the group (a deletion, a creation undone) leave the list.
    const bool removed = ofPages && event.has(NODE_GROUP | NODE_REMOVED);
    if (inserted)
        m_insertPending = true;
    if (removed)
        m_removalPending = true;
    if (!(inserted || removed || event.has(NODE_ITEM | NODE_VALUE_CHANGED)) || m_syncPending)
        return;
    m_syncPending = true;
    const kelm::GuardedPtr<Screen> self(this);
    kelm::MessageDelegateServer::instance().post(kelm::makeMessageDelegate([self] {
        if (Screen* const screen = self.get())
            screen->synchronise();
    }));
}

void Screen::synchronise()
{
    m_syncPending = false;
    // One batch may remove, insert and renumber pages at once: the list is told once. A
    // removed page is told by the list alone; its own page announced its last change.
    const std::vector<std::uint16_t> dropped = dropRemovedPages();
    std::vector<std::pair<std::uint16_t, std::uint16_t>> changes;
    for (const auto& [key, page] : m_pages) {
        std::uint16_t number = 0;
        if (page && page->pageItem() && storedNumber(*page->pageItem(), number) && number != key)
            changes.emplace_back(key, number);
    }
    if (!changes.empty()) {
        const PageMap copy = m_pages;
        std::set<std::uint16_t> newKeys;
        for (const auto& [oldNumber, newNumber] : changes) {
            const std::shared_ptr<ScreenPage>& page = copy.at(oldNumber);
            m_pages[newNumber] = page;
            page->setNumber(newNumber);
            newKeys.insert(newNumber);
        }
        // A number no page took over is free now: the page it named lives under its new one.
        for (const auto& change : changes) {
            if (newKeys.count(change.first) == 0)
                m_pages.erase(change.first);
        }
    }
    // After the renumbering: an item put back under a number another page has just left
    // (an undo of a move and of a removal in one batch) finds it free.
    const std::vector<std::uint16_t> added = takeUpInsertedPages();
    if (dropped.empty() && added.empty() && changes.empty())
        return;
    std::vector<std::uint16_t> numbers = livePageNumbers();
    // A renumbering that keeps the set of numbers still changes which page stands where.
    const bool listChanged = numbers != m_pageNumbers || !changes.empty();
    m_pageNumbers = std::move(numbers);
    if (listChanged)
        pagesChanged.emit();
    for (const std::uint16_t number : added)
        pageChanged.emit(number);
    for (const auto& [oldNumber, newNumber] : changes) {
        pageChanged.emit(oldNumber);
        pageChanged.emit(newNumber);
    }
}

std::vector<std::uint16_t> Screen::livePageNumbers() const
{
    std::vector<std::uint16_t> numbers;
    for (const auto& [number, page] : m_pages) {
        if (number != 0 && page && page->pageItem() && page->pageItem()->isAttached())
            numbers.push_back(number);
    }
    return numbers;
}

std::vector<std::uint16_t> Screen::dropRemovedPages()
{
    std::vector<std::uint16_t> dropped;
    if (!m_removalPending)
        return dropped;
    m_removalPending = false;
    // A page whose item is no longer in the group is a gap: a move shifts across it, and a
    // redo that puts the item back gets a page of its own (takeUpInsertedPages).
    for (auto entry = m_pages.begin(); entry != m_pages.end();) {
        const std::shared_ptr<ScreenPage>& page = entry->second;
        if (page && page->pageItem() && page->pageItem()->isAttached()) {
            ++entry;
            continue;
        }
        dropped.push_back(entry->first);
        entry = m_pages.erase(entry);
    }
    return dropped;
}

std::vector<std::uint16_t> Screen::takeUpInsertedPages()
{
    std::vector<std::uint16_t> added;
    if (!m_insertPending)
        return added;
    m_insertPending = false;
    auto* group = dynamic_cast<SetupGroupImpl*>(m_pagesGroup.get());
    const std::int32_t count = group ? group->size() : 0;
    for (std::int32_t index = 0; index < count; ++index) {
        kelm::RCPtr<SetupItemImpl> item = group->implAt(index);
        std::uint16_t number = 0;
        if (!item || !storedNumber(*item, number))
            continue;
        // Only a number without a live page: a page of the map keeps its place.
        const auto entry = m_pages.find(number);
        if (entry != m_pages.end() && entry->second && entry->second->pageItem() &&
            entry->second->pageItem()->isAttached())
            continue;
        // As createPage leaves a page: building its gauge tree here would record edits in
        // the middle of a redo, so the tree waits for the next load as it does there.
        auto page = std::make_shared<ScreenPage>(*this, number, std::move(item));
        page->loadDefaults();
        page->gaugeModel()->beginUpdate();
        m_pages[number] = std::move(page);
        added.push_back(number);
    }
    return added;
}

// ---- the companion ----

void installScreenCompanion()
{
    setupCompanionFactories().screen = [](Setup& setup) -> std::unique_ptr<SetupScreen> {
        auto* model = dynamic_cast<SetupModel*>(&setup);
        if (!model)
            return nullptr;
        return std::make_unique<Screen>(*model);
    };
}

Screen* screenOf(const Setup& setup)
{
    const auto* model = dynamic_cast<const SetupModel*>(&setup);
    if (!model)
        return nullptr;
    try {
        return dynamic_cast<Screen*>(&model->screen());
    } catch (const kelm::InternalException&) {
        return nullptr;
    }
}

// ---- naming ----

kelm::String screenName(const Setup& setup, std::uint16_t number)
{
    switch (number) {
    case 0:
        return kelm::translate(L"All Screens");
    case 253:
        return kelm::translate(L"Splash Screen");
    case 252:
        return kelm::translate(L"No CAN Rx Screen");
    case 5:
        if (setup.displayDefinition().isType8Family())
            return kelm::translate(L"Alarm Screen");
        break;
    case 6:
        if (setup.displayDefinition().isType8Family())
            return kelm::translate(L"On Change Screen");
        break;
    default:
        break;
    }
    return {};
}

kelm::String screenIdText(const Setup& setup, std::uint16_t number)
{
    kelm::String name = screenName(setup, number);
    if (name.empty() && number <= setup.displayDefinition().nScreens)
        return kelm::String::number(number);
    return name;
}

kelm::String pageLabel(SetupItem& item, std::uint16_t number)
{
    const kelm::String name = item.getString(VID_NAME);
    if (!name.empty())
        return kelm::String(L"%0: %1").arg(number).arg(name);
    if (const Setup* setup = item.setup())
        return screenName(*setup, number);
    return {};
}

kelm::String pageTitle(SetupItem& item, std::uint16_t number)
{
    kelm::String label = pageLabel(item, number);
    if (!label.empty())
        return label;
    const Setup* setup = item.setup();
    if (!setup)
        return {};
    if (number > setup->displayDefinition().nScreens)
        return screenIdText(*setup, number);
    return kelm::translate(L"Screen %0").arg(number);
}

kelm::String pageTitleOfItem(SetupItem& item)
{
    std::uint16_t number = 0;
    if (!storedNumber(item, number))
        number = 0;
    return pageTitle(item, number);
}

kelm::String pageTitleOf(const Setup& setup, std::uint16_t number)
{
    const kelm::RCPtr<SetupItemImpl> item = setup.page(number);
    return item ? pageTitle(*item, number) : kelm::String();
}

bool isDisplayPageItem(SetupItem& item)
{
    std::uint16_t number = 0;
    return storedNumber(item, number) && number >= 1 && number <= LastDisplayPageNumber;
}
