/*
 * Answers the message view's questions about one signal from one of two sources: a referenced
 * database signal, read anew on each call, or a held receive signal. The database pointer decides;
 * without it an empty receive signal yields empty text, zero or false.
 */
#include "layout/can_messageviewsignal.h"

#include "can/setup_candbcdata.h"

#include "sdb_database.h"

#include <utility>

CanMessageViewSignal::CanMessageViewSignal(const sdb::dbc::Signal& signal) : m_database(&signal)
{
}

CanMessageViewSignal::CanMessageViewSignal(CanSetupSignal signal) : m_setup(std::move(signal))
{
}

kelm::String CanMessageViewSignal::name() const
{
    if (m_database)
        return kelm::String::fromUtf8(m_database->info().name);
    return m_setup.isEmpty() ? kelm::String() : m_setup.name();
}

kelm::String CanMessageViewSignal::comment() const
{
    if (m_database)
        return kelm::String::fromUtf8(m_database->info().comment);
    return m_setup.isEmpty() ? kelm::String() : m_setup.comment();
}

bool CanMessageViewSignal::isBigEndian() const
{
    if (m_database)
        return m_database->info().bigEndian;
    return !m_setup.isEmpty() && m_setup.isBigEndian();
}

std::uint32_t CanMessageViewSignal::bitLength() const
{
    if (m_database)
        return m_database->info().length;
    return m_setup.isEmpty() ? 0 : m_setup.bitLength();
}

std::uint32_t CanMessageViewSignal::startBit() const
{
    if (m_database) {
        // Only this source needs converting: a big-endian byte with start 7 and length 8 has its
        // least significant bit at 0. The receive signal's start is passed on as it is.
        const sdb::dbc::SignalInfo& info = m_database->info();
        // A database numbers a big-endian signal by its most significant bit.
        return static_cast<std::uint32_t>(toLeastSignificantBit(info.startBit, info.length, info.bigEndian));
    }
    return m_setup.isEmpty() ? 0 : m_setup.startBit();
}

bool CanMessageViewSignal::isSameSignal(const CanMessageViewSignal& other) const noexcept
{
    // Compared by address, so a database signal never equals a receive signal, whose pointer is
    // null.
    if (m_database || other.m_database)
        return m_database == other.m_database;
    // Two empty values count as the same; an empty and a filled one do not.
    if (m_setup.isEmpty() || other.m_setup.isEmpty())
        return m_setup.isEmpty() && other.m_setup.isEmpty();
    return m_setup.channelItem() == other.m_setup.channelItem() && m_setup.sourceItem() == other.m_setup.sourceItem();
}
