// What code that holds only a storage session (the export) needs of the setup stored in it:
// the display definition of its display type and its embedded font files, read the same way
// a setup model reads them.
#pragma once

#include "catalogue/setup_displaydefinition.h"
#include "document/setup_setup.h"

#include "storage_session.h"

#include "base/kelm_string.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>

class ObsidiaSetup : public ISetupResourceAccess
{
public:
    // Holds a reference of its own to the session. The setup item is the root's first child
    // of the type ids 23, 105 and 263, tried in that order, that is alive; the definition is
    // that of the item's 2-byte VID_DISPLAY_TYPE. Without either the definition keeps its
    // defaults, and without a setup item every font is missing.
    explicit ObsidiaSetup(Obsidia5::Session session);
    ObsidiaSetup(const ObsidiaSetup&) = delete;
    ObsidiaSetup& operator=(const ObsidiaSetup&) = delete;

    const DisplayDefinition& displayDefinition() const override { return m_displayDefinition; }
    // The pointer addresses the engine's in-memory value of the font item: it stays valid
    // while this object (or another holder of the session) keeps the item unchanged.
    FontData fontData(const kelm::String& fontName, std::int32_t style) const override;

    // The item that carries the setup's settings; null when the session holds no setup.
    OB5_Item setupItem() const { return m_setupItem; }

private:
    Obsidia5::Session m_session;
    OB5_Item m_setupItem = nullptr;
    DisplayDefinition m_displayDefinition;
};
