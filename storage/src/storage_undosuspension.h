// Switches the engine's own undo recording off for one change that the designer's undo
// commands record themselves, so that replaying a step does not record a second one. The
// state found is put back at the end of the scope, whether or not it was changed and however
// the scope ends; nested scopes each restore what they found.
#pragma once

#include <obsidia5/obsidia5.h>

class ObsidiaUndoSuspension
{
public:
    // A null session (or an item of none) does nothing.
    explicit ObsidiaUndoSuspension(OB5_Session session);
    // The session the item belongs to.
    explicit ObsidiaUndoSuspension(OB5_Item item);
    ObsidiaUndoSuspension(const ObsidiaUndoSuspension&) = delete;
    ObsidiaUndoSuspension& operator=(const ObsidiaUndoSuspension&) = delete;
    ~ObsidiaUndoSuspension();

    bool wasEnabled() const { return m_wasEnabled; }

private:
    OB5_Session m_session;
    bool m_wasEnabled = false;
};
