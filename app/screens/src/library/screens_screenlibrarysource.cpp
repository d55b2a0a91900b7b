/*
 * Turns a setup's screen pages into ordered rows of library items and keeps them in step with the
 * screen. A page change arrives through pageChanged at onPageChanged, which refreshes one item and
 * then emits its row. A changed page list reaches onScreenChanged in the full-list sources, which
 * rebuilds m_items before emitting itemsChanged. Both rebuilding methods go through reuseOrMake,
 * so an item survives as long as its page object does. The row-0 variant keeps its extra item
 * outside m_items and shifts by one in its overrides, so an index into m_items and a row must not
 * be mixed.
 */
#include "library/screens_screenlibrarysource.h"

#include "document/setup_setup.h"
#include "model/setup_setupmodel.h"
#include "screens/setup_screen.h"
#include "screens/setup_screengraphics.h"
#include "screens/setup_screenimage.h"
#include "screens/setup_screenpage.h"
#include "screens/setup_tagfilter.h"

#include "base/kelm_logging.h"
#include "data/kelm_uuid.h"

#include <algorithm>

// ---- ScreenLibrarySource

void ScreenLibrarySource::collectTags(TagFilterModel& tagCounts) const
{
    // Both calls are virtual, so a variant with an extra row is walked in its own numbering and
    // the cast below drops that row.
    const int count = itemCount();
    for (int row = 0; row < count; ++row)
        if (const std::shared_ptr<ScreenLibraryItem> item = getItem(row);
            item && dynamic_cast<const ScreenLibraryItemAllScreens*>(item.get()) == nullptr)
            tagCounts.countEntry(item->info().tags, item->info().favourite);
}

// ---- ScreenLibrarySourceSetupBase

ScreenLibrarySourceSetupBase::ScreenLibrarySourceSetupBase(kelm::CacheContext* cacheContext,
                                                           const std::shared_ptr<Setup>& setup)
    // The setup's own reference: a setup on its way out refuses with std::bad_weak_ptr.
    : m_cacheContext(cacheContext), m_setup(setup ? setup->shared_from_this() : nullptr),
      m_screen(m_setup ? screenOf(*m_setup) : nullptr), m_sourceId(kelm::Uuid(kelm::Uuid::Create).toNarrowString())
{
    // Called only to fill m_fileName; the returned reference is not needed here.
    fileName();
    if (m_screen != nullptr)
        m_screen->pageChanged.connect(this, [this](std::uint16_t number) { onPageChanged(number); });
}

ScreenLibrarySourceSetupBase::~ScreenLibrarySourceSetupBase()
{
    // The connected lambdas capture this, so they are cut first. pagesChanged is connected by a
    // derived class, but its receiver is this same object.
    if (m_screen != nullptr) {
        m_screen->pageChanged.disconnectReceiver(this);
        m_screen->pagesChanged.disconnectReceiver(this);
    }
    // Items are built over this source and the image over the setup's graphics, so both go while
    // the setup is still held and not yet closed.
    m_items.clear();
    m_screenImage.reset();
    if (m_closeOnDestroy && m_setup) {
        auto* const model = dynamic_cast<SetupModel*>(m_setup.get());
        if (const auto logger = kelm::logging::Logger::instance())
            logger->log(kelm::logging::Level::Info, "ScreenLibrarySourceSetupBase: close temporary: ",
                        model != nullptr ? model->filePath().toUtf8() : std::string());
        // A setup that is no SetupModel is merely released.
        if (model != nullptr)
            model->close();
        m_setup.reset();
    }
}

std::shared_ptr<ScreenLibraryItem> ScreenLibrarySourceSetupBase::getItem(int index) const
{
    // The range is checked while the index is still signed; as a std::size_t, -1 would become a
    // huge index.
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return {};
    return m_items[static_cast<std::size_t>(index)];
}

int ScreenLibrarySourceSetupBase::indexOf(const ScreenLibraryItem* item) const
{
    // Null finds nothing, because the rebuilding methods store only non-null items.
    const auto found =
        std::find_if(m_items.begin(), m_items.end(), [item](const auto& held) { return held.get() == item; });
    return found == m_items.end() ? -1 : static_cast<int>(found - m_items.begin());
}

int ScreenLibrarySourceSetupBase::rowFromPageId(std::uint16_t number) const
{
    const auto found = std::find_if(m_items.begin(), m_items.end(),
                                    [number](const auto& item) { return item->screenNumber() == number; });
    return found == m_items.end() ? -1 : static_cast<int>(found - m_items.begin());
}

std::uint16_t ScreenLibrarySourceSetupBase::pageIdFromRow(int row) const
{
    // This list's own rows, not those of a row-0 variant.
    const std::shared_ptr<ScreenLibraryItem> item = ScreenLibrarySourceSetupBase::getItem(row);
    // With three items, row 3 has none and gives 0.
    return item ? item->screenNumber() : 0;
}

std::shared_ptr<ScreenLibraryItem> ScreenLibrarySourceSetupBase::firstOfNumber(std::uint16_t number) const
{
    for (const auto& item : m_items)
        if (item->screenNumber() == number)
            return item;
    return {};
}

void ScreenLibrarySourceSetupBase::onPageChanged(std::uint16_t number)
{
    // The call is virtual, so the row is in the numbering that listeners see. A page this list
    // does not show, such as one outside the selection, causes neither a refresh nor a signal.
    const int row = rowFromPageId(number);
    if (row < 0)
        return;
    if (const std::shared_ptr<ScreenLibraryItem> item = firstOfNumber(number))
        item->refresh();
    itemChanged.emit(row);
}

const kelm::String& ScreenLibrarySourceSetupBase::fileName()
{
    // The result refers to the member, so a later call can change what a caller still holds.
    if (const auto* model = dynamic_cast<const SetupModel*>(m_setup.get()))
        m_fileName = model->filePath();
    return m_fileName;
}

std::vector<std::uint16_t> ScreenLibrarySourceSetupBase::livePageNumbers() const
{
    std::vector<std::uint16_t> numbers;
    if (m_screen == nullptr)
        return numbers;
    // A page whose item left the pages group is gone, even while the screen still lists it.
    for (const std::uint16_t number : m_screen->pageNumbers())
        if (m_screen->page(number))
            numbers.push_back(number);
    return numbers;
}

bool ScreenLibrarySourceSetupBase::isSingleScreen() const
{
    if (m_screen == nullptr)
        return false;
    // Every item's refresh asks: the count stops at the second page.
    int live = 0;
    // Only live pages count: for numbers 1, 2 and 3 with page 1 gone, page 2 makes one and page 3
    // ends the loop with false. No live page at all gives false too.
    for (const std::uint16_t number : m_screen->pageNumbers())
        if (m_screen->page(number) && ++live > 1)
            return false;
    return live == 1;
}

ScreenImage* ScreenLibrarySourceSetupBase::screenImage()
{
    // A missing graphics object is not remembered, so the next call tries again. The size is set
    // only here, when the image is made.
    if (!m_screenImage && m_setup) {
        const std::shared_ptr<ScreenGraphics> graphics = screenGraphicsOf(*m_setup);
        if (!graphics)
            return nullptr;
        m_screenImage = std::make_unique<ScreenImage>(*graphics);
        m_screenImage->resize(m_setup->displayDefinition());
    }
    return m_screenImage.get();
}

std::shared_ptr<ScreenLibraryItem> ScreenLibrarySourceSetupBase::reuseOrMake(std::uint16_t number)
{
    const std::shared_ptr<ScreenPage> page =
        m_screen != nullptr && m_screen->page(number) ? m_screen->screenPage(number) : nullptr;
    if (!page)
        return {};
    // The search runs over m_items, so callers must leave the old list in place until they have
    // asked for every number.
    if (std::shared_ptr<ScreenLibraryItem> item = firstOfNumber(number)) {
        auto* const setupItem = dynamic_cast<ScreenLibraryItemSetup*>(item.get());
        // The same number may now belong to another page object, for instance after a delete and a
        // new page. Comparing the page itself keeps an item from showing the old one.
        if (setupItem != nullptr && setupItem->page() == page) {
            item->refresh();
            return item;
        }
    }
    return std::make_shared<ScreenLibraryItemSetup>(*this, page);
}

// ---- ScreenLibrarySourceSetup

ScreenLibrarySourceSetup::ScreenLibrarySourceSetup(kelm::CacheContext* cacheContext,
                                                   const std::shared_ptr<Setup>& setup)
    : ScreenLibrarySourceSetupBase(cacheContext, setup)
{
    // The first fill happens before the connection, so it emits nothing. Connecting here and not
    // in the base leaves selection sources unaffected by changes to the page list.
    reload();
    if (m_screen != nullptr)
        m_screen->pagesChanged.connect(this, [this] { onScreenChanged(); });
}

void ScreenLibrarySourceSetup::reload()
{
    // Built aside and swapped in at the end, since reuseOrMake looks for reusable items in the old
    // m_items.
    std::vector<std::shared_ptr<ScreenLibraryItem>> items;
    for (const std::uint16_t number : livePageNumbers())
        if (std::shared_ptr<ScreenLibraryItem> item = reuseOrMake(number))
            items.push_back(std::move(item));
    m_items = std::move(items);
}

void ScreenLibrarySourceSetup::onScreenChanged()
{
    // Listeners may read the rows during the signal, so the new list must be in place first.
    reload();
    itemsChanged.emit();
}

// ---- ScreenLibrarySourceSetupSelection

ScreenLibrarySourceSetupSelection::ScreenLibrarySourceSetupSelection(kelm::CacheContext* cacheContext,
                                                                     const std::shared_ptr<Setup>& setup)
    : ScreenLibrarySourceSetupBase(cacheContext, setup)
{
}

void ScreenLibrarySourceSetupSelection::setSelection(const std::set<std::uint16_t>& numbers)
{
    m_selection = numbers;
    std::vector<std::shared_ptr<ScreenLibraryItem>> items;
    // The set is ascending and free of duplicates, so 0 comes first. With {0, 3, 7} and page 7
    // gone, the rows are the 0 item and page 3, while m_selection still holds all three numbers.
    for (const std::uint16_t number : m_selection) {
        std::shared_ptr<ScreenLibraryItem> item =
            number == 0 ? std::make_shared<ScreenLibraryItemAllScreens>(m_setup) : reuseOrMake(number);
        if (item)
            items.push_back(std::move(item));
    }
    m_items = std::move(items);
}

// ---- the row-0 variants

ScreensListGridLibrarySource::ScreensListGridLibrarySource(kelm::CacheContext* cacheContext,
                                                           const std::shared_ptr<Setup>& setup)
    : ScreenLibrarySourceSetup(cacheContext, setup), m_allScreens(std::make_shared<ScreenLibraryItemAllScreens>(m_setup))
{
}

int ScreensListGridLibrarySource::itemCount() const
{
    // Without a setup there are no pages, and the count is 1.
    return ScreenLibrarySourceSetup::itemCount() + 1;
}

std::shared_ptr<ScreenLibraryItem> ScreensListGridLibrarySource::getItem(int index) const
{
    if (index == 0)
        return m_allScreens;
    return ScreenLibrarySourceSetup::getItem(index - 1);
}

int ScreensListGridLibrarySource::indexOf(const ScreenLibraryItem* item) const
{
    if (item == m_allScreens.get())
        return 0;
    const int index = ScreenLibrarySourceSetup::indexOf(item);
    // A miss must stay -1; shifted, it would become 0 and name the "All Screens" row.
    return index < 0 ? -1 : index + 1;
}

int ScreensListGridLibrarySource::rowFromPageId(std::uint16_t number) const
{
    if (number == 0)
        return 0;
    const int row = ScreenLibrarySourceSetup::rowFromPageId(number);
    return row < 0 ? -1 : row + 1;
}

std::uint16_t ScreensListGridLibrarySource::pageIdFromRow(int row) const
{
    if (row == 0)
        return 0;
    // For pages 2, 5 and 9, row 2 becomes index 1 and gives 5. The base method reads its own
    // getItem, since the override would shift a second time.
    return ScreenLibrarySourceSetup::pageIdFromRow(row - 1);
}

void ScreensListGridLibrarySource::onPageChanged(std::uint16_t number)
{
    // The "All Screens" item is not in m_items, so firstOfNumber could not find it.
    if (number == 0) {
        m_allScreens->refresh();
        itemChanged.emit(0);
        return;
    }
    // The override has already added the extra row, so the value is emitted as it is: the page at
    // m_items[1] is announced as row 2.
    const int row = rowFromPageId(number);
    if (row < 0)
        return;
    if (const std::shared_ptr<ScreenLibraryItem> item = firstOfNumber(number))
        item->refresh();
    itemChanged.emit(row);
}
