/*
 * Reaches the notes by two routes: through the item nodes for an open setup, and through direct
 * storage engine calls in a short-lived session for a file on disk.
 */
#include "document/setup_notes.h"

#include "document/setup_node.h"
#include "document/setup_setup.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_session.h"

#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"

#include <obsidia5/obsidia5.h>

#include <exception>
#include <string>

kelm::String setupNotes(const Setup& setup)
{
    const kelm::RCPtr<SetupItemImpl> notes = setup.rootItem()->implChildAt(TID_NOTES, 0);
    return notes ? notes->getString(VID_LONG_VARSTR) : kelm::String();
}

void setSetupNotes(Setup& setup, const kelm::String& text)
{
    kelm::SetupUndoScope scope(setup, kelm::translate(L"Set Notes"));
    // When no item can be had the text is not written, yet the scope is still ended.
    if (const kelm::RCPtr<SetupItemImpl> notes = setup.rootItem()->firstOrNewChild(TID_NOTES))
        notes->setString(VID_LONG_VARSTR, text);
    scope.end();
}

kelm::String readSetupFileNotes(const kelm::String& path)
{
    kelm::String notes;
    try {
        // The session releases its reference on every way out.
        Obsidia5::LegacySession session;
        // The location keeps only a raw pointer to these characters, so the string must outlive
        // the open call.
        const std::wstring file = path.ToStdWstring();
        Obsidia5::StorageLocation location{};
        location.kind = OB5_LOCATION_FILE | OB5_LOCATION_STREAMED;
        location.pointer = file.c_str();
        // A refused open is no exception: it skips the block and leaves the text empty.
        if (session.open(location) == OB5_OK) {
            const OB5_Item root = OB5_getRoot(session.handle());
            const std::int32_t count = OB5_getItemCount(root, TID_NOTES);
            static_cast<void>(OB5_lastError(session.handle()));
            if (count != 0) {
                if (const OB5_Item item = OB5_getItem(root, TID_NOTES, 0))
                    Obsidia5::getUtf8String(item, VID_LONG_VARSTR, notes);
            }
        }
    } catch (const std::exception&) {
        // Replaces whatever was read before the exception, so a partial text is never returned.
        notes = kelm::translate(L"Error reading file");
    }
    return notes;
}
