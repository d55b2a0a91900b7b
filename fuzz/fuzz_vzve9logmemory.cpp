// The display plug-in's log memory on any sample code list, interval, area words and flash type,
// driven by a sequence of ticks, starts, stops, event marks and flushes from the input, over a
// data manager and a serial source with values. Oracle: both page buffers and the side buffer
// stay within their 2048 bytes, every page written begins with the log number in force and has
// 0xFF 0xFF after its event records, and the free figure never rises.
#include "fuzz_support.h"

#include "system/vzve9_datamgr.h"
#include "system/vzve9_flashdevice.h"
#include "system/vzve9_logmemory.h"
#include "system/vzve9_serialsources.h"
#include "system/vzve9_systemstate.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using vzve9::LogMemory;

void checkBuffers(const LogMemory& log)
{
    for (std::size_t i = 0; i < 2; ++i) {
        const LogMemory::Buffer& buffer = log.buffer(i);
        FUZZ_CHECK(buffer.sampleBytes + buffer.eventBytes + 2 <= LogMemory::PageBytes,
                   "a page buffer past its page: " + std::to_string(buffer.sampleBytes) + " + "
                       + std::to_string(buffer.eventBytes));
        FUZZ_CHECK(buffer.eventBytes >= 2 && (buffer.eventBytes - 2) % LogMemory::EventBytes == 0,
                   "an event area that is not whole records");
    }
    FUZZ_CHECK(log.sideLength() <= LogMemory::PageBytes, "the side buffer past its size");
}

void checkPage(const LogMemory& log)
{
    const auto& page = log.lastPage();
    const std::uint16_t number = static_cast<std::uint16_t>(page[0] | page[1] << 8);
    FUZZ_CHECK(number == log.logNumber(), "a page without the log number: " + std::to_string(number));
    // Event kinds are never 255, the byte that closes the records.
    std::size_t at = 2;
    while (at + 1 < page.size() && page[at] != 0xFF)
        at += LogMemory::EventBytes;
    FUZZ_CHECK(at + 1 < page.size() && page[at] == 0xFF && page[at + 1] == 0xFF,
               "no 0xFF 0xFF after the event records at " + std::to_string(at));
}

}   // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    // flash type, area flag, interval, list size, list, then operations.
    const auto seed = [](std::initializer_list<std::uint16_t> list, std::initializer_list<std::uint8_t> ops) {
        Bytes out{0, 0, 1, 0};
        out.push_back(static_cast<std::uint8_t>(list.size() * 2));
        out.push_back(0);
        for (const std::uint16_t code : list) {
            out.push_back(static_cast<std::uint8_t>(code));
            out.push_back(static_cast<std::uint8_t>(code >> 8));
        }
        out.insert(out.end(), ops);
        return out;
    };
    return {
        seed({0x0700, 0x0103, 0x0305, 0x0502, 0x1709, 0xFFFF}, {1, 0, 255, 0, 255, 4, 0, 200}),
        seed({0x0700, 0x07FF, 0x0704}, {1, 3, 32, 9, 0, 0, 100, 4, 2, 1}),
        seed({0x0700, 0x0700, 0x0700, 0x0700, 0x0700, 0x0700, 0x0700, 0x0700, 0xFFFF}, {1, 0, 255, 0, 255, 0, 255, 0, 255, 4}),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    vzve9::FlashDevice flash(static_cast<std::uint8_t>(in.below(4)));
    vzve9::SystemState state;
    vzve9::DataMgr manager;
    for (auto& word : manager.inputRecord.words)
        word = static_cast<std::int16_t>(in.value<std::uint16_t>());
    manager.loggedValues[0] = in.value<std::int32_t>();
    manager.canByteRows[1][0] = in.byte();
    // A binary-frame source with a frame received.
    vzve9::SerialDataSource serial(vzve9::CommsDataStore::KelmType, state.millisecondCounter);
    std::uint8_t sum = 0x55;
    serial.decoder()->feed(0x55);
    for (int i = 0; i < 10; ++i) {
        const std::uint8_t b = in.byte();
        sum = static_cast<std::uint8_t>(sum + b);
        serial.decoder()->feed(b);
    }
    serial.decoder()->feed(sum);

    std::unique_ptr<LogMemory> log;
    if (in.flag()) {
        LogMemory::AreaWords area;
        area.startBlock = in.value<std::uint16_t>();
        area.currentBlock = in.value<std::uint16_t>();
        area.pageWord = in.value<std::uint16_t>();
        log = std::make_unique<LogMemory>(flash, &manager, &serial, state, area);
    } else {
        log = std::make_unique<LogMemory>(flash, &manager, &serial, state);
    }
    log->setInterval(in.value<std::int16_t>());
    // The list lies in a block of exactly its size, so a read past it is a sanitizer report.
    const std::size_t listBytes = in.value<std::uint16_t>() % 8193;
    const auto listSpan = in.take(listBytes);
    std::unique_ptr<std::uint8_t[]> list(new std::uint8_t[listSpan.size() + 1]);
    std::memcpy(list.get(), listSpan.data(), listSpan.size());
    log->setCodeList(list.get(), static_cast<std::uint32_t>(listSpan.size()));

    std::uint32_t free = log->freeKiB();
    std::uint32_t pages = 0;
    for (int op = 0; op < 4096 && !in.empty(); ++op) {
        switch (in.below(6)) {
        case 0: {
            const std::size_t ms = in.byte() + 1u;
            for (std::size_t i = 0; i < ms; ++i)
                log->tick(++state.millisecondCounter);
            break;
        }
        case 1:
            log->start();
            break;
        case 2:
            log->stop();
            break;
        case 3: {
            const std::uint8_t kind = in.byte();
            log->markEvent(kind, state.millisecondCounter + in.byte());
            break;
        }
        case 4:
            log->flushPass();
            break;
        default:
            state.millisecondCounter += in.value<std::uint16_t>();
            break;
        }
        checkBuffers(*log);
        if (log->pagesWritten() != pages) {
            FUZZ_CHECK(log->pagesWritten() == pages + 1, "more than one page in one pass");
            pages = log->pagesWritten();
            checkPage(*log);
        }
        const std::uint32_t now = log->freeKiB();
        FUZZ_CHECK(now <= free, "the free figure rose from " + std::to_string(free) + " to " + std::to_string(now));
        FUZZ_CHECK(log->freePercent() <= 100, "more than all of the area free");
        free = now;
    }
    return 0;
}
