// One signal as the message view reads it: a signal of a signal database or a CAN receive
// signal of the setup, with the five values the view draws and names.
#pragma once

#include "can/setup_cansetupsignal.h"
#include "layout/can_bitrange.h"

#include "base/kelm_string.h"

#include <cstdint>

namespace sdb::dbc {
class Signal;
}

class CanMessageViewSignal
{
public:
    // None: empty name and comment, no bits.
    CanMessageViewSignal() = default;
    // The database signal must outlive the value: the view's owner keeps its message alive.
    explicit CanMessageViewSignal(const sdb::dbc::Signal& signal);
    explicit CanMessageViewSignal(CanSetupSignal signal);

    bool isEmpty() const noexcept { return !m_database && m_setup.isEmpty(); }
    kelm::String name() const;
    kelm::String comment() const;
    bool isBigEndian() const;
    std::uint32_t bitLength() const;
    // The least significant bit for both byte orders; a database start is converted.
    std::uint32_t startBit() const;
    CanBitRange range() const { return CanBitRange(startBit(), bitLength(), isBigEndian()); }

    // The same database signal, or the same receive signal item.
    bool isSameSignal(const CanMessageViewSignal& other) const noexcept;

private:
    const sdb::dbc::Signal* m_database = nullptr;
    CanSetupSignal m_setup;
};
