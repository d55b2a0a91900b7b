// A stand-in for PEAK's PCAN-Basic library, built as the shared object libpcanbasic_fake.so
// that tests load in place of the real one (setPcanBasicLibraryPath). It exports the library's
// functions and one more, pcanfake_script, through which a test scripts its answers, queues
// the frames the channel receives and reads back what the port did. The script is shared with
// the port's threads: every field is touched under its mutex.
#pragma once

#include "can/display_pcanbasicapi.h"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace displaytest {

struct FakePcanReceived
{
    bool fd = false;
    kelm::PcanMessage classic{};
    kelm::PcanTimestamp classicTime{};
    kelm::PcanMessageFd message{};
    kelm::PcanTimestampFd fdTime = 0;
};

struct FakePcanFields
{
    // Answers.
    std::string apiVersion = "4.7.0.0";
    std::uint32_t features = 0;
    bool answersFeatures = true;
    kelm::PcanResult initializeResult = 0;
    std::string channelVersion = "PCAN-Basic driver 8.16.0\nCopyright PEAK";
    kelm::PcanResult channelVersionResult = 0;
    // Channels that are there, by handle: condition and hardware name.
    std::map<kelm::PcanHandle, std::uint32_t> conditions;
    std::map<kelm::PcanHandle, std::string> hardwareNames;
    bool answersReceiveEvent = true;
    kelm::PcanResult writeResult = 0;
    kelm::PcanResult statusResult = 0;
    kelm::PcanResult resetResult = 0;
    std::deque<FakePcanReceived> received;

    // What the port did.
    std::vector<std::string> calls;   // "CAN_Initialize", "CAN_Reset", ... in order
    kelm::PcanHandle initializedHandle = 0;
    std::uint16_t btr0btr1 = 0;
    std::string fdBitRate;
    std::vector<std::pair<kelm::PcanParameter, std::uint32_t>> setValues;
    std::vector<kelm::PcanMessage> written;
    std::vector<kelm::PcanMessageFd> writtenFd;
    int readsWithoutTimestamp = 0;
};

struct FakePcanScript : FakePcanFields
{
    std::mutex mutex;
    // An eventfd of the library's, readable while frames are queued; made once.
    int receiveEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

    // Back to the answers above, with nothing queued or recorded.
    void reset()
    {
        const std::lock_guard lock(mutex);
        static_cast<FakePcanFields&>(*this) = FakePcanFields{};
        updateEvent();
    }

    void queue(const FakePcanReceived& frame)
    {
        const std::lock_guard lock(mutex);
        received.push_back(frame);
        updateEvent();
    }

    // Under the mutex: the event is readable exactly while frames are queued.
    void updateEvent()
    {
        std::uint64_t count = 0;
        while (::read(receiveEvent, &count, sizeof count) == sizeof count) {
        }
        if (!received.empty()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(receiveEvent, &one, sizeof one);
        }
    }
};

// The script of the library at path, which stays loaded for the rest of the process; null
// when it cannot be loaded.
inline FakePcanScript* fakePcanScript(const char* path)
{
    void* const library = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return nullptr;
    const auto script = reinterpret_cast<FakePcanScript* (*)()>(::dlsym(library, "pcanfake_script"));
    return script != nullptr ? script() : nullptr;
}

} // namespace displaytest
