// The simulated displays take any byte stream. The input is fed to the record engine whole,
// and again in pieces whose sizes come from the input: both give the same answer bytes, the
// same count of data still to skip, and the same records. The engine never throws for bytes,
// and the simulated port refuses exactly the inputs that hold a record without an action.
#include "fuzz_support.h"

#include "link/display_fakedisplayport.h"
#include "link/display_recordengine.h"

#include "base/kelm_exception.h"

#include <string>
#include <vector>

namespace {

constexpr std::size_t LargestPiece = 97;

struct Outcome
{
    std::vector<std::uint8_t> answer;
    std::uint64_t skip = 0;
    std::uint64_t records = 0;
    std::uint64_t unhandled = 0;
    std::size_t buffered = 0;
};

Outcome outcomeOf(const Display::DisplayRecordEngine& engine)
{
    return {engine.answer(), engine.dataToSkip(), engine.records(), engine.unhandledRecords(), engine.bufferedBytes()};
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    auto record = [](std::uint8_t code, std::uint32_t length) {
        const Display::CommandRecord bytes = Display::commandRecord(code, length);
        return fuzz::Bytes(bytes.begin(), bytes.end());
    };
    fuzz::Bytes upload{5};
    for (const auto& part : {record(2, 30), fuzz::Bytes(30, 0xEE), record(14, 0), record(19, 0), record(9, 0)})
        upload.insert(upload.end(), part.begin(), part.end());
    fuzz::Bytes unknown{1};
    for (const auto& part : {record(8, 0), record(16, 0), record(0, 3), fuzz::Bytes{1, 2, 3}, record(21, 9)})
        unknown.insert(unknown.end(), part.begin(), part.end());
    return {upload, unknown, fuzz::Bytes{0, 15, 0, 0, 0}};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const std::uint8_t pieceSeed = input.byte();
    const std::span<const std::uint8_t> bytes = input.rest();
    const Display::DeviceInfoRecord identity = Display::simulatedDeviceInfo("PX4-68", "02x00");

    Display::DisplayRecordEngine whole(identity);
    std::size_t refused = 0;
    try {
        refused = whole.feed(bytes);
    } catch (...) {
        FUZZ_CHECK(false, "the engine threw for bytes: " + fuzz::hex(bytes));
    }
    FUZZ_CHECK(refused == whole.unhandledRecords(), "the unhandled count of one feed");
    const Outcome once = outcomeOf(whole);
    FUZZ_CHECK(once.buffered < Display::CommandRecordSize, "a whole record left unread");

    Display::DisplayRecordEngine pieces(identity);
    std::size_t at = 0;
    std::size_t step = pieceSeed;
    while (at < bytes.size()) {
        // Sizes from the input itself: each piece's length is the byte it starts with.
        const std::size_t piece = std::min<std::size_t>(bytes.size() - at, 1 + (bytes[at] + step) % LargestPiece);
        pieces.feed(bytes.subspan(at, piece));
        at += piece;
        step += 7;
    }
    const Outcome split = outcomeOf(pieces);
    FUZZ_CHECK(split.answer == once.answer, "the answers differ when the bytes come in pieces: " + fuzz::hex(bytes));
    FUZZ_CHECK(split.skip == once.skip, "the data to skip differs: " + std::to_string(split.skip) + " and " +
                                            std::to_string(once.skip));
    FUZZ_CHECK(split.records == once.records && split.unhandled == once.unhandled && split.buffered == once.buffered,
               "the records differ when the bytes come in pieces");

    // The simulated port over the same bytes in one write: refused exactly when a record had
    // no action, and then with the engine's own text.
    const auto port = kelm::makePort<Display::SimFakeDisplayPort>();
    bool thrown = false;
    try {
        std::uint32_t sent = 0;
        port->write(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &sent);
    } catch (const kelm::InternalException& e) {
        thrown = true;
        FUZZ_CHECK(e.message() == L"Unhandled command in fake port", "another refusal text");
    }
    FUZZ_CHECK(thrown == (once.unhandled > 0), "the port refused other records than the engine counted");
    std::uint32_t available = 0;
    port->poll(available);
    FUZZ_CHECK(available == once.answer.size(), "the port queued another answer than the engine made");
    return 0;
}
