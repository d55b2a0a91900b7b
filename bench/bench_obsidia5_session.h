#pragma once

#include <obsidia5/obsidia5.h>

namespace benchob5 {

// A session holding one reference for as long as the object lives.
class Session
{
public:
    Session() : m_handle(OB5_newSession()) { OB5_addRefCount(m_handle); }
    ~Session() { OB5_remRefCount(m_handle); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    OB5_Session handle() const { return m_handle; }
    OB5_Item root() const { return OB5_getRoot(m_handle); }

private:
    OB5_Session m_handle;
};

}
