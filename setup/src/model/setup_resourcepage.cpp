/*
 * Finds the resource page or makes it on demand, and builds new screen pages for both the screen
 * model and the resource page. A page is built in a scratch session and copied into the setup, so
 * that the undo history records one finished copy.
 */
#include "model/setup_resourcepage.h"

#include "defaults/setup_defaultsbuilder.h"
#include "document/setup_companions.h"
#include "fonts/setup_embeddedfontdata.h"
#include "model/setup_setupmodel.h"

#include "storage_items.h"
#include "storage_session.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"

namespace {

kelm::Exception cannotBuild()
{
    return kelm::Exception(kelm::translate(L"Screen::createPage: Could not build screen item."));
}

} // namespace

kelm::RCPtr<SetupItemImpl> createScreenPage(Setup& setup, std::uint16_t number)
{
    const kelm::RCPtr<SetupItemImpl> setupItem = setup.setupItem();
    if (!setupItem || !setupItem->isAttached())
        throw cannotBuild();
    // The builder writes bare stored items without undo; the copy into the setup is recorded.
    const Obsidia5::Session scratch;
    Obsidia5::appendItem(OB5_getRoot(scratch.handle()), setup.setupTypeId());
    SetupDefaultsBuilder builder(scratch, setup.setupTypeId(), setup.displayDefinition());
    const OB5_Item page = builder.createPage(number);
    if (!page || OB5_isItemDetached(page))
        throw cannotBuild();
    // The page belongs to the scratch session, which ends with this function, so the copy is taken
    // before returning.
    return setup.appendCopyOf(*setupItem, page);
}

std::uint16_t checkedPageNumber(int number)
{
    // The cast below would turn 65536 into page 0 and -1 into page 65535.
    if (number < 0 || number > 0xFFFF)
        throw kelm::InternalException(kelm::translate(L"Screen::createPage(%0): no such screen number").arg(number));
    return static_cast<std::uint16_t>(number);
}

kelm::RCPtr<SetupItemImpl> SetupScreen::createPage(Setup& setup, int number)
{
    return createScreenPage(setup, checkedPageNumber(number));
}

kelm::RCPtr<SetupItemImpl> SetupModel::findResourcePage() const
{
    if (kelm::RCPtr<SetupItemImpl> found = page(ResourcePageNumber))
        return found;
    // The screen lists its pages only once it has loaded them.
    return m_setupItem ? itemFor(findStoredResourcePage(m_setupItem->storageItem())) : nullptr;
}

// Looks before it makes, so a second call returns the existing page and opens no undo step.
kelm::RCPtr<SetupItemImpl> SetupModel::resourcePage()
{
    if (kelm::RCPtr<SetupItemImpl> found = findResourcePage())
        return found;
    kelm::SetupUndoScope scope(*this, kelm::translate(L"Create Screen %0").arg(ResourcePageNumber));
    kelm::RCPtr<SetupItemImpl> made =
        m_screen ? m_screen->createPage(*this, ResourcePageNumber) : createScreenPage(*this, ResourcePageNumber);
    // Thrown before scope.end(), so the undo scope is left unfinished when no page was made.
    if (!made)
        throw cannotBuild();
    scope.end();
    return made;
}
