/*
 * The constructor reads the session's recording state before switching it off, and the destructor
 * writes that state back, so the session must outlive this object.
 */
#include "storage_undosuspension.h"

ObsidiaUndoSuspension::ObsidiaUndoSuspension(OB5_Session session) : m_session(session)
{
    if (m_session == nullptr)
        return;
    m_wasEnabled = OB5_isUndoEnabled(m_session) != 0;
    if (m_wasEnabled)
        OB5_enableUndo(m_session, 0);
}

ObsidiaUndoSuspension::ObsidiaUndoSuspension(OB5_Item item)
    : ObsidiaUndoSuspension(item != nullptr ? OB5_getItemSession(item) : nullptr)
{
}

ObsidiaUndoSuspension::~ObsidiaUndoSuspension()
{
    if (m_session != nullptr)
        OB5_enableUndo(m_session, m_wasEnabled ? 1 : 0);
}
