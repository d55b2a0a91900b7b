/*
 * Replaces the content of a target page with that of a source page and, between different setups,
 * brings along what its gauges depend on. run() drives the whole sequence: it builds a copy in a
 * scratch store, clears the target, reads the copy in, then walks the target's gauges. For each
 * gauge it takes either the picture's bitmap or the referenced channels and modifier chains,
 * looking them up in m_sourceContent and appending them to m_targetContent. Input chains are
 * unshared last, once the page and its dependencies are in place.
 */
#include "screens/setup_librarypageassignment.h"

#include "channels/setup_inputmodifierchain.h"
#include "defaults/setup_defaultsbuilder.h"
#include "document/setup_setup.h"
#include "model/setup_setupmodel.h"
#include "screens/setup_screenpage.h"

#include "storage_ids.h"
#include "storage_session.h"
#include "storage_uuid.h"

#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"

#include <obsidia5/obsidia5.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Also the role under which each further modifier hangs on the one before it, see
// copyModifierChains().
constexpr std::uint16_t FirstInputRole = 1;
constexpr std::uint16_t LastInputRole = 64;
constexpr std::uint16_t LinkedItemRole = 65;
constexpr std::uint16_t OwnInputRole = 66;
constexpr std::uint16_t PictureRole = 69;

// A 2-byte value; 0 when absent or of another size.
std::uint16_t readU16(SetupItem& item, std::uint16_t vid)
{
    std::uint16_t value = 0;
    // An absent VID_RID or VID_REF therefore reads as 0, which matches none of the roles above.
    return item.getValue(vid, &value, sizeof value) ? value : 0;
}

// The children are collected before the caller acts on them, so a loop over the result does not
// depend on indexes that its own edits could shift.
std::vector<kelm::RCPtr<SetupItem>> childrenOf(SetupItem& item, std::uint16_t typeId)
{
    std::vector<kelm::RCPtr<SetupItem>> children;
    const std::int32_t count = item.childCount(typeId);
    for (std::int32_t index = 0; index < count; ++index) {
        // Null children are left out, so callers dereference the entries without a check.
        if (kelm::RCPtr<SetupItem> child = item.childAt(typeId, index))
            children.push_back(std::move(child));
    }
    return children;
}

// A new child of the source's type id at the end of parent, copied from the source.
kelm::RCPtr<SetupItem> appendCopy(SetupItem& parent, SetupItem& source)
{
    kelm::RCPtr<SetupItem> copy = parent.insertChild(source.typeId(), -1);
    if (copy)
        copy->copyFrom(source);
    return copy;
}

bool hasChildNamed(SetupItem& parent, std::uint16_t typeId, std::uint16_t vid, const kelm::String& name)
{
    return static_cast<bool>(parent.findLocalUtf16(typeId, vid, name.c_str()));
}

} // namespace

LibraryPageAssignment::LibraryPageAssignment(kelm::RCPtr<SetupItem> sourcePage, ScreenPage& targetPage)
    : m_sourcePage(std::move(sourcePage)), m_targetPage(targetPage)
{
    m_targetContent = targetPage.setup().setupItem();
    // Without a source setup m_sourceContent stays null. run() tests both content pointers before
    // the dependency steps, which then use them unchecked.
    if (m_sourcePage && m_sourcePage->setup() != nullptr)
        m_sourceContent = m_sourcePage->setup()->setupItem();
}

void LibraryPageAssignment::run()
{
    const kelm::RCPtr<SetupItemImpl>& target = m_targetPage.pageItem();
    if (!m_sourcePage || !m_sourcePage->isAttached() || !target || !target->isAttached())
        return;
    // The copy is prepared in a store of its own, so the source is never touched.
    const Obsidia5::Session scratch;
    const OB5_Item scratchRoot = OB5_getRoot(scratch.handle());
    m_sourcePage->copyItem(scratchRoot);
    const OB5_Item copy = OB5_getItem(scratchRoot, TID_SCREEN_PAGES, 0);
    // Leaving here, before the undo scope opens and the target is cleared, keeps the target intact
    // when the copy did not arrive.
    if (copy == nullptr || OB5_isItemDetached(copy))
        return;

    Setup& setup = m_targetPage.setup();
    const kelm::SetupUndoScope scope(setup, kelm::translate(L"Assign page from library"));
    // Everything but the two identifying values goes first, so that nothing of the old page mixes
    // with the new content.
    target->removeAllChildren();
    target->deleteValuesExcept({VID_IDNUM, VID_UUID_STR});
    // The target keeps its number and identity.
    OB5_deleteValue(copy, VID_IDNUM);
    OB5_deleteValue(copy, VID_UUID_STR);
    Obsidia5::UuidRemap remap;
    remap.remapCopiedTree(scratchRoot);
    // The page keypad events that family-8 displays need for the target's number, added to
    // the copy so the target takes them in the same recorded read.
    const DisplayDefinition& display = setup.displayDefinition();
    if (display.isType8Family()) {
        SetupDefaultsBuilder builder(scratch, setup.setupTypeId(), display);
        // The number is passed separately because the copy has just lost its VID_IDNUM.
        builder.ensurePageKeypadEvents(copy, m_targetPage.number());
    }
    target->copyContentFrom(copy);

    // Within one setup the bitmaps and channels are already at hand, so only a copy from another
    // setup needs this pass.
    if (m_sourcePage->setup() != &setup && m_sourceContent && m_targetContent) {
        for (const kelm::RCPtr<SetupItem>& gauge : childrenOf(*target, TID_GAUGE))
            copyGaugeDependencies(*gauge);
    }
    setup.flushNodeEvents();
    // Gauges (groups among them) are the page's own gauge items; each takes modifier
    // channels of its own where the copy shares them with another page.
    for (const kelm::RCPtr<SetupItem>& gauge : childrenOf(*target, TID_GAUGE))
        unshareInputChains(gauge);
}

void LibraryPageAssignment::copyGaugeDependencies(SetupItem& gauge)
{
    kelm::String picture;
    for (const kelm::RCPtr<SetupItem>& reference : childrenOf(gauge, TID_REFERENCE)) {
        if (readU16(*reference, VID_RID) == PictureRole) {
            picture = reference->getString(VID_FILE_NAME);
            break;
        }
    }
    // A gauge with a picture needs only its bitmap. An empty file name counts as no picture and
    // falls through to the channels.
    if (!picture.empty()) {
        copyBitmap(picture);
        return;
    }
    // Goes first because copyModifierChains() rewrites references of the gauge, while this step
    // must judge them as they were copied.
    copyChannelReferences(gauge);
    copyModifierChains(gauge);
}

void LibraryPageAssignment::copyBitmap(const kelm::String& fileName)
{
    const kelm::RCPtr<SetupItem> bitmap = m_sourceContent->findLocalUtf16(TID_BITMAP, VID_FILE_NAME, fileName.c_str());
    // A bitmap of the same file name in the target is kept. Two gauges showing one file thus add
    // it once: the second call finds the first copy.
    if (!bitmap || hasChildNamed(*m_targetContent, TID_BITMAP, VID_FILE_NAME, fileName))
        return;
    appendCopy(*m_targetContent, *bitmap);
}

void LibraryPageAssignment::copyChannelReferences(SetupItem& gauge)
{
    for (const kelm::RCPtr<SetupItem>& reference : childrenOf(gauge, TID_REFERENCE)) {
        if (readU16(*reference, VID_REF) != TID_OUTPUT)
            continue;
        const kelm::String name = reference->getString(VID_NAME);
        // A reference that already resolves in the target is left alone; one that does not can
        // only be followed by its stored name.
        if (!gauge.getReference(readU16(*reference, VID_RID)) && !name.empty())
            copyChannelByName(name);
    }
}

void LibraryPageAssignment::copyChannelByName(const kelm::String& name)
{
    const kelm::RCPtr<SetupItem> channel = m_sourceContent->findLocalUtf16(TID_OUTPUT, VID_NAME, name.c_str());
    if (!channel)
        return;
    // Only channels driven by a bitmap selector come along.
    for (const kelm::RCPtr<SetupItem>& reference : childrenOf(*channel, TID_REFERENCE)) {
        if (readU16(*reference, VID_RID) == LinkedItemRole && readU16(*reference, VID_REF) == TID_BITMAP_SEL) {
            copyBitmapSelectorChannel(*channel);
            return;
        }
    }
}

void LibraryPageAssignment::copyBitmapSelectorChannel(SetupItem& channel)
{
    const kelm::RCPtr<SetupItem> selector = channel.getReference(LinkedItemRole);
    if (!selector)
        return;
    // A selector of the same name in the target is reused, whereas the channel below is appended
    // without such a test.
    if (!hasChildNamed(*m_targetContent, TID_BITMAP_SEL, VID_NAME, selector->getString(VID_NAME)))
        appendCopy(*m_targetContent, *selector);
    kelm::RCPtr<SetupItem> copied = m_targetContent->insertChild(TID_OUTPUT, -1);
    if (copied)
        copied->copyFrom(channel);
    Setup& target = m_targetPage.setup();
    for (const kelm::RCPtr<SetupItem>& reference : childrenOf(channel, TID_REFERENCE)) {
        if (readU16(*reference, VID_REF) != TID_BITMAP)
            continue;
        // Resolved through the source channel, because the bitmap is still to be found in the
        // source setup.
        const kelm::RCPtr<SetupItem> bitmap = channel.getReference(readU16(*reference, VID_RID));
        if (!bitmap)
            continue;
        const kelm::String fileName = bitmap->getString(VID_FILE_NAME);
        if (!fileName.empty() && !target.findGraphic(fileName))
            copyBitmap(fileName);
    }
}

void LibraryPageAssignment::copyModifierChains(SetupItem& gauge)
{
    const kelm::String gaugeName = gauge.getString(VID_NAME);
    // The target gauge is a copy, so its name leads back to the original, whose modifier chains
    // are read below. Without a match no chain is copied.
    const kelm::RCPtr<SetupItem> source = m_sourcePage->findLocalUtf8(TID_GAUGE, VID_NAME, gaugeName.toUtf8().c_str());
    if (!source)
        return;
    std::vector<std::uint16_t> roles;
    for (const kelm::RCPtr<SetupItem>& reference : childrenOf(*source, TID_REFERENCE)) {
        const std::uint16_t role = readU16(*reference, VID_RID);
        if (role >= FirstInputRole && role <= LastInputRole)
            roles.push_back(role);
    }
    // Role 66 lies outside 1 to 64, so the loop above never collects it; it is added here for each
    // gauge.
    if (std::find(roles.begin(), roles.end(), OwnInputRole) == roles.end())
        roles.push_back(OwnInputRole);

    const kelm::RCPtr<SetupItem> targetGauge(&gauge);
    // Each chain is rebuilt link by link. With modifiers A and B on input 3, the copy of A is set
    // on the gauge under role 3, and the copy of B on A's copy under role 1. An input without
    // modifiers is left as it is.
    for (const std::uint16_t input : roles) {
        const InputModifierChain::Items modifiers = InputModifierChain(source, input).items();
        kelm::RCPtr<SetupItem> owner = targetGauge;
        std::uint16_t role = input;
        for (const kelm::RCPtr<SetupItem>& modifier : modifiers) {
            if (!owner)
                break;
            // Asked anew on each pass, after the previous copy was linked, and always for the
            // gauge's input, not for the current owner.
            const kelm::String name = InputModifierChain(targetGauge, input).modifierName();
            kelm::RCPtr<SetupItem> copied = copyModifierItem(*modifier, name);
            if (copied)
                owner->setReference(role, VID_NAME, *copied);
            else
                owner->removeReference(role);
            // A failed copy makes the owner null, so the next pass stops and the rest of that
            // chain is not copied; the other inputs still are.
            owner = std::move(copied);
            role = FirstInputRole;
        }
    }
}

kelm::RCPtr<SetupItem> LibraryPageAssignment::copyModifierItem(SetupItem& modifier, const kelm::String& name)
{
    kelm::RCPtr<SetupItem> copied = m_targetContent->insertChild(TID_OUTPUT, -1);
    if (!copied)
        return nullptr;
    copied->copyFrom(modifier);
    // Must follow copyFrom(), which would otherwise put the source's name back.
    copied->setString(VID_NAME, name);
    // The linked item is copied for each modifier without looking for an existing one, and shares
    // the modifier's new name. If that copy fails, the modifier is still returned.
    if (const kelm::RCPtr<SetupItem> linked = modifier.getReference(LinkedItemRole)) {
        if (const kelm::RCPtr<SetupItem> linkedCopy = appendCopy(*m_targetContent, *linked))
            linkedCopy->setString(VID_NAME, name);
    }
    return copied;
}
