// Any text typed into the CAN signal properties form: as a CAN identifier, a multiplexor, a
// byte order and an initial value. Every identifier read stays within 29 bits and the extended
// mark, and the text form of every accepted value reads back to the same value.
#include "fuzz_support.h"

#include "receive/can_receiveproperties.h"

#include "can/setup_cansetupsignal.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "data/kelm_canid.h"
#include "model/kelm_valuepolicies.h"

#include <cmath>
#include <memory>
#include <optional>

// Every input passes through all four readers, so each seed also tests the readers it was not
// meant for. 1e309 lies above the largest double, about 1.8e308.
std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {bytesOf("#7FF"),  bytesOf("#000007FF"), bytesOf("7FF"),        bytesOf("#1FFFFFFF"), bytesOf("#"),
            bytesOf(" #12 "), bytesOf("-"),         bytesOf("12.5"),       bytesOf("inf"),       bytesOf("1e309"),
            bytesOf("m=3"),   bytesOf("BE/Motorola"), bytesOf("LE/Intel"), bytesOf("")};
}

namespace {

// The model and signal are made on first use and kept for the whole process. The model is declared
// first because the signal is created in it, and so it is also destroyed last.
CanSetupSignal& signal()
{
    static const std::shared_ptr<SetupModel> setup = [] {
        installUnifiedChannelModelCompanion();
        return newSetupModel(21);
    }();
    static CanSetupSignal made = CanSetupSignal::createNamed(*setup, CanSetupSignal(), 0);
    return made;
}

// Two missing values are equal, and so are two NaNs, which == alone would report as different. All
// other numbers must match exactly, so a shown text that rounds the value fails.
bool sameNumber(const std::optional<double>& a, const std::optional<double>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || *a == *b || (std::isnan(*a) && std::isnan(*b));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const kelm::String text = kelm::String::fromUtf8(fuzz::Input::asText(input.rest()));

    const kelm::CanId id = canIdOfPropertyText(text);
    // The reader returns an identifier for every text, so these limits hold for refused texts too.
    FUZZ_CHECK((id.value() & ~(kelm::CanId::IdentifierMask | kelm::CanId::ExtendedFlag)) == 0,
               "an identifier beyond 29 bits and the extended mark");
    FUZZ_CHECK(id.isExtended() || id.value() <= kelm::CanId::StandardLimit, "a standard identifier beyond 11 bits");
    FUZZ_CHECK(canIdOfPropertyText(canIdPropertyText(id)) == id, "an identifier's text reads back to another");
    const CanIdPropertyPolicy ids;
    FUZZ_CHECK(ids.parseVariant(ids.variantOf(id)) == id, "an identifier's variant reads back to another");

    // The multiplexor has no text form: whatever is typed, even "m=3", must give the default one.
    FUZZ_CHECK(CanMultiplexPropertyPolicy().parseText(text) == CanMultiplexor{}, "a multiplexor read from text");

    kelm::ChoicePolicy<kelm::CanEndian> orders;
    orders.entries = {{kelm::String(L"BE/Motorola"), kelm::CanEndian::BigEndian},
                      {kelm::String(L"LE/Intel"), kelm::CanEndian::LittleEndian}};
    // A text that names neither order is skipped; only an accepted one has to survive the way
    // through its own text.
    if (const std::optional<kelm::CanEndian> order = orders.parseText(text))
        FUZZ_CHECK(orders.parseText(orders.textOf(*order)) == order, "a byte order's text reads back to another");

    CanSetupSignal& target = signal();
    // The signal still holds what earlier inputs left in it, so a refusal is measured against this
    // value and not against an empty one.
    const std::optional<double> before = target.initialValue();
    if (target.setInitialValueText(text)) {
        // Kept before the shown text is set again, because that second call overwrites the value
        // it is compared with.
        const std::optional<double> accepted = target.initialValue();
        FUZZ_CHECK(target.setInitialValueText(target.initialValueText()), "the shown initial value is refused");
        FUZZ_CHECK(sameNumber(target.initialValue(), accepted), "the shown initial value reads back to another");
    } else {
        FUZZ_CHECK(sameNumber(target.initialValue(), before), "a refused text changed the initial value");
    }
    return 0;
}
