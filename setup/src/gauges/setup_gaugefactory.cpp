#include "gauges/setup_gaugefactory.h"

#include "gauges/setup_gaugegroup.h"
#include "gauges/setup_gaugekinds.h"

#include "storage_ids.h"

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

constexpr std::array<std::uint16_t, 26> FactoryCodes{1,  2,  3,  4,  5,  6,  7,  8,  9,  11, 12, 13, 14,
                                                     15, 20, 23, 25, 28, 31, 34, 35, 38, 39, 40, 42, 45};

// The order in which names are compared.
constexpr std::array<std::uint16_t, 27> NamedCodes{1,  2,  3,  4,  11, 5,  6,  7,  8,  45, 9,  12, 13, 14,
                                                   15, 20, 25, 23, 28, 31, 40, 39, 35, 38, 34, 42, 10};

std::shared_ptr<Gauge> makeGroup(GaugeModel* model, const kelm::RCPtr<SetupItem>& item, std::uint16_t /*code*/)
{
    auto group = std::make_shared<GaugeGroup>(model, item);
    if (item && !item->hasValue(VID_UUID_STR))
        group->repairValue([](SetupItem& target) { target.setUuid(kelm::Uuid(kelm::Uuid::Create)); });
    return group;
}

std::map<std::uint16_t, GaugeMaker>& makers()
{
    // The kinds built so far; every other kind registers its maker beside these.
    static std::map<std::uint16_t, GaugeMaker> table{{GaugeGroup::TypeCode, &makeGroup}};
    return table;
}

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool isGaugeFactoryCode(std::uint16_t code)
{
    return std::find(FactoryCodes.begin(), FactoryCodes.end(), code) != FactoryCodes.end();
}

GaugeMaker setGaugeMaker(std::uint16_t code, GaugeMaker maker)
{
    if (!isGaugeFactoryCode(code))
        throw std::invalid_argument("gauge type code " + std::to_string(code) + " has no gauge class");
    GaugeMaker& slot = makers()[code];
    GaugeMaker previous = std::exchange(slot, std::move(maker));
    if (!slot)
        makers().erase(code);
    return previous;
}

bool gaugeFactoryMakes(std::uint16_t code)
{
    const auto found = makers().find(code);
    return isGaugeFactoryCode(code) && found != makers().end() && found->second;
}

std::shared_ptr<Gauge> gaugeFactory(GaugeModel* model, const kelm::RCPtr<SetupItem>& item, std::uint16_t code)
{
    if (!isGaugeFactoryCode(code))
        return nullptr;
    const auto found = makers().find(code);
    if (found == makers().end() || !found->second)
        return nullptr;
    return found->second(model, item, code);
}

std::uint16_t gaugeTypeFromName(std::string_view name)
{
    for (const std::uint16_t code : NamedCodes) {
        const std::string_view candidate = gaugeTypeCodeName(code);
        if (candidate.size() != name.size())
            continue;
        if (std::equal(candidate.begin(), candidate.end(), name.begin(),
                       [](char a, char b) { return lowerAscii(a) == lowerAscii(b); }))
            return code;
    }
    return 0;
}
