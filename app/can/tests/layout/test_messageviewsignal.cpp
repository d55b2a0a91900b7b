// The message view's reading of a signal database's signal: the start bit turned from the
// database's most-significant-bit numbering into the least significant bit, UTF-8 texts,
// identity; and the empty signal, which reads as nothing.
#include "layout/can_messageviewsignal.h"

#include "sdb_database.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>

using sdb::dbc::Database;
using sdb::dbc::Message;
using sdb::dbc::SignalInfo;

TEST(CanMessageViewSignal, ReadsADatabaseSignalInTheViewsNumbering)
{
    Database db;
    Message& message = db.addNetwork().addMessage();
    const struct
    {
        std::uint16_t start, length;
        bool bigEndian;
        std::uint32_t lsb;
    } cases[] = {
        {7, 16, true, 8},   // bit 7 of byte 0 down through byte 1
        {7, 8, true, 0},
        {3, 4, true, 0},
        {15, 12, true, 20},
        {12, 10, false, 12}, // a little-endian start is its LSB already
    };
    for (const auto& c : cases) {
        SignalInfo info;
        info.name = "Dre\xc3\xa7";
        info.comment = "line\nbreak";
        info.startBit = c.start;
        info.length = c.length;
        info.bigEndian = c.bigEndian;
        sdb::dbc::Signal& signal = message.addSignal();
        signal.setInfo(info);
        const CanMessageViewSignal view(signal);
        EXPECT_FALSE(view.isEmpty());
        EXPECT_EQ(c.lsb, view.startBit()) << c.start << " " << c.length;
        EXPECT_EQ(c.length, view.bitLength());
        EXPECT_EQ(c.bigEndian, view.isBigEndian());
        EXPECT_EQ(c.lsb, view.range().start());
        EXPECT_EQ(L"Dre\u00e7", view.name().toStdWString());
        EXPECT_EQ(L"line\nbreak", view.comment().toStdWString());
    }
    // The first case placed as the view draws it: the MSB at bit 7, bytes 0 and 1 full.
    const CanMessageViewSignal first(message.signalAt(0));
    EXPECT_EQ(7, first.range().msbIndex());
    EXPECT_EQ((CanBitRun{0, 8}), first.range().intersect(0));
    EXPECT_EQ((CanBitRun{8, 8}), first.range().intersect(1));
}

TEST(CanMessageViewSignal, ComparesByIdentity)
{
    Database db;
    Message& message = db.addNetwork().addMessage();
    sdb::dbc::Signal& a = message.addSignal();
    sdb::dbc::Signal& b = message.addSignal(); // equal values, another signal
    EXPECT_TRUE(CanMessageViewSignal(a).isSameSignal(CanMessageViewSignal(a)));
    EXPECT_FALSE(CanMessageViewSignal(a).isSameSignal(CanMessageViewSignal(b)));
    EXPECT_FALSE(CanMessageViewSignal(a).isSameSignal(CanMessageViewSignal()));
    EXPECT_TRUE(CanMessageViewSignal().isSameSignal(CanMessageViewSignal()));

    const CanMessageViewSignal none;
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(none.name().empty());
    EXPECT_TRUE(none.comment().empty());
    EXPECT_FALSE(none.isBigEndian());
    EXPECT_EQ(0u, none.bitLength());
    EXPECT_EQ(0u, none.startBit());
    EXPECT_FALSE(CanMessageViewSignal(CanSetupSignal()).isSameSignal(CanMessageViewSignal(a)));
}
