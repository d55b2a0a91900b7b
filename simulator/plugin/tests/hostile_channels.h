// Hostile runs over channel kinds: random records of each kind's record table with random
// payloads, then random values, integers, clock times, events, screen changes and passes, for
// the channel tests of every kind family.
#pragma once

#include "channel_fixture.h"

#include "base/vzve9_clocktime.h"
#include "channels/vzve9_channelclock.h"
#include "channels/vzve9_channelfactory.h"
#include "channels/vzve9_channelscreen.h"
#include "channels/vzve9_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace hostile {

// A small deterministic generator for the hostile runs.
struct Dice
{
    std::uint32_t state;
    std::uint32_t next()
    {
        // Unsigned arithmetic wraps at 32 bits, which is the modulus of this generator.
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat quickly, so they are dropped. The result stays
        // below 2^24, and callers that want the high bits of a 32-bit value set shift it left by
        // 8.
        return state >> 8;
    }
    // n must not be 0, as the remainder would then be undefined.
    std::uint32_t below(std::uint32_t n) { return next() % n; }
    double value()
    {
        // Signed zeros, values at and past the integer limits, the smallest subnormal, NaN and the
        // infinities; a quarter of the draws come from here.
        static const double specials[] = {0.0, -0.0, 1.0, -1.0, 1e300, -1e300, 4294967296.0, 2147483647.0,
                                          std::nan(""), INFINITY, -INFINITY, 5e-324};
        if (below(4) == 0)
            return specials[below(sizeof specials / sizeof specials[0])];
        // The cast to signed comes before the subtraction, which would otherwise wrap. The result
        // runs from -1250 to 1250 in exact eighths: a draw of 3 gives -9997 / 8 = -1249.625.
        return static_cast<double>(static_cast<std::int32_t>(below(20001)) - 10000) / 8;
    }
};

struct RecordKind
{
    std::uint16_t id;
    // At most 8, the room that runRounds has in its payload after the first byte.
    std::size_t size;
};

struct Kind
{
    std::uint16_t code;
    std::vector<RecordKind> records;
};

// Nothing crashes and whatever is published is a finite number.
inline void runRounds(const std::vector<Kind>& kinds)
{
    using vzve9::Output;
    // The fixed seed makes each call replay the same sequence, so a failing round and step can be
    // reached again.
    Dice dice{2026};
    std::uint32_t hostileNow = 0;
    std::uint16_t hostileScreen = 0;
    // Addresses are handed over, not values, so the steps below change the time and the screen by
    // writing to the locals.
    vzve9::setChannelClock(&hostileNow);
    vzve9::setChannelScreen(&hostileScreen);
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.code);
        for (int round = 0; round < 40; ++round) {
            std::vector<std::uint16_t> rids;
            const std::uint16_t ridChoices[] = {0, 1, 2, 3, 67, 65535};
            // Up to four sources, drawn with repeats, so none at all and several on one RID both
            // occur.
            for (std::uint32_t n = dice.below(5); n > 0; --n)
                rids.push_back(ridChoices[dice.below(6)]);
            // Sized once, before the channel is given pointers to the elements, because growing
            // the vector would move them.
            std::vector<ProbeChannel> inputs(rids.size());
            const std::unique_ptr<Output> channel = vzve9::ChannelFactory(kind.code, nullptr, 1);
            ASSERT_NE(channel, nullptr);
            for (std::size_t i = 0; i < rids.size(); ++i) {
                channel->addSource(&inputs[i], rids[i]);
                inputs[i].addConsumer(channel.get(), 0, rids[i]);
            }
            RecordingGauge gauge;
            channel->addGauge(&gauge, 0, 1);
            for (std::uint32_t n = dice.below(16); n > 0; --n) {
                const RecordKind& record = kind.records[dice.below(static_cast<std::uint32_t>(kind.records.size()))];
                // Records are passed from payload + 1, an odd address, so a reader that relies on
                // alignment is exercised too.
                alignas(8) std::uint8_t payload[9] = {};
                // Half of the 8-byte records carry a whole double. The others get bytes of 0xFF or
                // 0 to 7, which make small numbers as well as large or negative ones.
                if (record.size == 8 && dice.below(2) == 0) {
                    const double v = dice.value();
                    std::memcpy(payload + 1, &v, sizeof v);
                } else {
                    for (std::size_t b = 0; b < record.size; ++b)
                        payload[1 + b] = static_cast<std::uint8_t>(dice.below(3) == 0 ? 0xFF : dice.below(8));
                }
                channel->setRecord(record.id, payload + 1);
            }
            channel->init();
            auto* events = dynamic_cast<vzve9::EventOutput*>(channel.get());
            for (int step = 0; step < 200; ++step) {
                // One time in eight the clock jumps by -4096 to 4095 through wraparound: a draw of
                // 0 adds 0xFFFFF000, which is 4096 back. Otherwise it moves on by 0 to 699.
                hostileNow += dice.below(8) == 0 ? 0xFFFFF000u + dice.below(0x2000) : dice.below(700);
                // Most times lie up to 49 behind the clock; a quarter are unrelated to it.
                const std::uint32_t time = dice.below(4) == 0 ? dice.next() << 8 : hostileNow - dice.below(50);
                const std::uint16_t rid = dice.below(5) == 0 ? ridChoices[dice.below(6)] : (rids.empty() ? 1 : rids[dice.below(static_cast<std::uint32_t>(rids.size()))]);
                // The draws 5 to 8 fall to the default, so values make up four ninths of the
                // steps.
                switch (dice.below(9)) {
                case 0: channel->prepare(); break;
                case 1: channel->setInteger(static_cast<std::int32_t>(dice.next() << 8), time, rid); break;
                case 2: {
                    vzve9::ClockTime clock;
                    clock.hours = static_cast<std::uint8_t>(dice.below(256));
                    clock.minutes = static_cast<std::uint8_t>(dice.below(256));
                    clock.seconds = static_cast<std::uint8_t>(dice.below(256));
                    clock.hundredths = static_cast<std::uint8_t>(dice.below(256));
                    clock.millisecondDigit = static_cast<std::uint8_t>(dice.below(256));
                    channel->setTime(&clock, time, rid);
                    break;
                }
                case 3:
                    // Kinds that take no events leave the pointer null, and the step then does
                    // nothing.
                    if (events != nullptr)
                        events->onEvent(static_cast<std::int16_t>(dice.below(3) == 0 ? dice.next() : dice.below(40)));
                    break;
                case 4: hostileScreen = static_cast<std::uint16_t>(dice.below(4)); break;
                default: channel->setValue(dice.value(), time, rid); break;
                }
                if (dice.below(3) == 0) {
                    // Cleared first, so that a failure names the step whose pass delivered the
                    // number.
                    gauge.values.clear();
                    channel->calculate();
                    for (const Delivery& d : gauge.values)
                        ASSERT_TRUE(std::isfinite(d.value)) << "round " << round << " step " << step;
                }
            }
            // Called while the gauge and the inputs still exist; the gauge is declared after the
            // channel and is destroyed before it.
            channel->detach();
        }
    }
    vzve9::setChannelClock(nullptr);
    vzve9::setChannelScreen(nullptr);
}

} // namespace hostile
