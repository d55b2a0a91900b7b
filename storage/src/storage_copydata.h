// Setup items as copy data: a session of their own whose root holds one TID_COPY_DATA item,
// the copy-data root, with deep copies of the copied items below it. The whole session
// travels as one engine save in memory, so whatever reads it back gets every value and child
// of the copied items and nothing of the setup they came from. A copy data session lives for
// one copy or one paste.
#pragma once

#include "storage_session.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>
#include <span>
#include <vector>

class CopyDataSession : public Obsidia5::Session
{
public:
    // A new engine session with an empty copy-data root; throws Obsidia5::Exception "Failed
    // to create session" when the engine gives no session or refuses the root.
    CopyDataSession();

    // The root's first TID_COPY_DATA child; null when there is none.
    OB5_Item copyDataRoot() const;

    // Appends a deep copy of the item (its values and children, from any session) as the
    // copy-data root's last child of the item's type id, and answers whether the engine made
    // it. Without a live copy-data root, "Could not find copy data root" goes to the
    // application's message log and nothing is copied.
    bool addItem(OB5_Item item);

    // The session as the engine saves it to memory. Empty when the engine cannot save it,
    // with "Obsidia could not serialize data object" in the application's message log: a
    // partial save must never be handed on as copy data.
    std::vector<std::uint8_t> toBytes() const;

    // Replaces the session's content with the engine save in the bytes (they are copied) and
    // answers whether it holds a live copy-data root. A refusal posts one of "Could not read
    // buffer from data object" (no bytes), "Obsidia could not deserialize data object" (the
    // engine refused them) or "Obsidia data does not appear to be valid copy data" (no
    // copy-data root) to the application's message log; the session then holds what the
    // engine's open left, an empty store after a refused open.
    bool loadFrom(std::span<const std::uint8_t> bytes);
};
