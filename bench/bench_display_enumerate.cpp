// One enumeration of every reachable display: ten folders standing for drives, each with a
// display's marker, twenty discovery answers and ten USB displays behind the scripted libusb
// table, against a plain loop that only asks whether the same ten marker files exist. The
// enumeration's "ratio_to_plain" counter is its time over the plain loop's (targets: below
// 5 ms, ratio at most 5).

#include "devices/display_driverenumerator.h"

#include "display_fakelibusb.h"

#include "ports/display_ethernetpresence.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// The three counts sum to 40, the number of factories EnumerateEverything demands from each pass.
// UsbCount can't go above 10 while each USB serial ends in a single digit.
constexpr int DriveCount = 10;
constexpr int PresenceCount = 20;
constexpr int UsbCount = 10;

// The drives, made once for the run and removed at its end.
class Drives
{
public:
    Drives()
    {
        // The random suffix keeps the folders of two runs apart, so one run's cleanup does not
        // delete the other's markers.
        m_base = std::filesystem::temp_directory_path() / ("bench-enumerate-" + std::to_string(std::random_device()()));
        for (int i = 0; i < DriveCount; ++i) {
            const std::filesystem::path root = m_base / ("drive" + std::to_string(i));
            std::filesystem::create_directories(root);
            // The temporary stream closes at the end of this statement, so each marker is complete
            // on disk before anything reads it. Drive 0 gets VZVE9 with serial 100, drive 1 gets
            // PX4-68 with serial 101.
            std::ofstream(root / "ksm.nfo") << (i % 2 == 0 ? "VZVE9" : "PX4-68") << "\r\nversion:03X03\r\nserial:"
                                            << 100 + i << "\r\nboot:01B01\r\nodometer:12.5\r\nvectorfont:yes\r\n";
            m_roots.push_back(kelm::String::fromUtf8(root.string()));
            m_markers.push_back((root / "ksm.nfo").string());
        }
    }
    ~Drives()
    {
        // The overload taking an error code reports a failed removal without throwing; an
        // exception leaving a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(m_base, ignored);
    }

    const std::vector<kelm::String>& roots() const { return m_roots; }
    const std::vector<std::string>& markers() const { return m_markers; }

private:
    std::filesystem::path m_base;
    std::vector<kelm::String> m_roots;
    std::vector<std::string> m_markers;
};

const Drives& drives()
{
    // Built at the first call and destroyed at program exit, so both benchmarks and the plain loop
    // use the same ten folders.
    static const Drives made;
    return made;
}

std::vector<kelm::EthernetPresenceInfo> presences()
{
    std::vector<kelm::EthernetPresenceInfo> list;
    for (int i = 0; i < PresenceCount; ++i) {
        kelm::EthernetPresenceInfo presence;
        presence.raw = kelm::PresenceAnswer::fromTexts(i % 2 == 0 ? "PX4-68" : "VQT9", "01X00",
                                                       static_cast<std::uint32_t>(1000 + i), "", 5000)
                           .bytes();
        presence.addressText = "127.0.0." + std::to_string(i + 1);
        list.push_back(presence);
    }
    return list;
}

// Returns the mean seconds of one pass over all ten markers, not of one stat; rounds must be above
// zero because it divides the total.
double plainSecondsPerLoop(int rounds)
{
    const auto start = std::chrono::steady_clock::now();
    int found = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const std::string& marker : drives().markers()) {
            struct stat st {};
            found += ::stat(marker.c_str(), &st) == 0 ? 1 : 0;
        }
    }
    // Using the count keeps the compiler from dropping it as an unused result.
    benchmark::DoNotOptimize(found);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void PlainStatOfTheMarkers(benchmark::State& state)
{
    for (auto _ : state) {
        for (const std::string& marker : drives().markers()) {
            struct stat st {};
            benchmark::DoNotOptimize(::stat(marker.c_str(), &st));
        }
    }
}
BENCHMARK(PlainStatOfTheMarkers)->Unit(benchmark::kMicrosecond);

void EnumerateEverything(benchmark::State& state)
{
    // Declared before the enumerator, so it is destroyed after it.
    displaytest::FakeLibUsb usb;
    for (int i = 0; i < UsbCount; ++i) {
        // The last text is 00 plus one digit made from i, so i = 7 gives 007, the same text as the
        // file name below.
        displaytest::FakeUsbDeviceScript script =
            displaytest::displayScript(0x1B5E, u"KELM Ltd.", u"Display", u"00" + std::u16string(1, u'0' + i));
        script.productId = 0x0037;
        script.fileName = "00" + std::to_string(i);
        usb.addDevice(script);
    }
    Display::DefaultDriverEnumerator enumerator;
    enumerator.setLibUsbBackend(usb);
    enumerator.setMediaRoots(drives().roots());
    const std::vector<kelm::EthernetPresenceInfo> answers = presences();
    // The lambda refers to the local list but returns a copy, so each call for the answers
    // includes copying all twenty.
    enumerator.setPresenceSource([&] { return answers; });

    // A clock of its own, since the ratio needs the elapsed time inside this function.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const auto result = enumerator.enumerate();
        if (result.factories->size() != DriveCount + PresenceCount + UsbCount) {
            state.SkipWithError("not every display was listed");
            return;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Measured after the loop, so its 1000 rounds count neither in the benchmark's time nor in
    // seconds.
    const double plain = plainSecondsPerLoop(1000);
    // Guards both divisions. For example, 1 s over 500 iterations is 2 ms each; against a plain
    // pass of 0.5 ms the ratio is 4.
    if (plain > 0 && state.iterations() > 0)
        state.counters["ratio_to_plain"] = (seconds / static_cast<double>(state.iterations())) / plain;
}
BENCHMARK(EnumerateEverything)->Unit(benchmark::kMicrosecond);

} // namespace
