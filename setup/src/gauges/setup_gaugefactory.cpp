/*
 * Turns a numeric gauge type code into a gauge object and a type name into its code. A code must
 * pass the fixed list of factory codes and then have a maker in a table built on first use; the
 * maker receives the model, the item and the code. That table is shared by the whole program, and
 * a maker swapped in it affects each later creation. Name lookup runs on a separate sorted table
 * of lower-case names, and its result for an unknown name, 0, is a code the factory answers with
 * null.
 */
#include "gauges/setup_gaugefactory.h"

#include "gauges/setup_gaugeanimation.h"
#include "gauges/setup_gaugebar.h"
#include "gauges/setup_gaugebartacho.h"
#include "gauges/setup_gaugebit.h"
#include "gauges/setup_gaugebitmap.h"
#include "gauges/setup_gaugecamera.h"
#include "gauges/setup_gaugecrosshair.h"
#include "gauges/setup_gaugefileexplorer.h"
#include "gauges/setup_gaugegraph.h"
#include "gauges/setup_gaugegroup.h"
#include "gauges/setup_gaugekinds.h"
#include "gauges/setup_gaugelimiter.h"
#include "gauges/setup_gaugemenu.h"
#include "gauges/setup_gaugeneedle.h"
#include "gauges/setup_gaugeroundtacho.h"
#include "gauges/setup_gaugeshape.h"
#include "gauges/setup_gaugetext.h"
#include "gauges/setup_gaugevalue.h"
#include "gauges/setup_gaugewarning.h"

#include "storage_ids.h"

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// The gate for creating, querying and replacing makers. A new kind needs its code here as well as
// a row in makers(), otherwise gaugeFactory returns null for it. Code 10 appears only in
// NamedCodes, so a name may resolve to it although no gauge can be made.
constexpr std::array<std::uint16_t, 26> FactoryCodes{1,  2,  3,  4,  5,  6,  7,  8,  9,  11, 12, 13, 14,
                                                     15, 20, 23, 25, 28, 31, 34, 35, 38, 39, 40, 42, 45};

// The order in which names are compared.
constexpr std::array<std::uint16_t, 27> NamedCodes{1,  2,  3,  4,  11, 5,  6,  7,  8,  45, 9,  12, 13, 14,
                                                   15, 20, 25, 23, 28, 31, 40, 39, 35, 38, 34, 42, 10};

std::shared_ptr<Gauge> makeGroup(GaugeModel* model, const kelm::RCPtr<SetupItem>& item, std::uint16_t /*code*/)
{
    auto group = std::make_shared<GaugeGroup>(model, item);
    // Only an item that lacks the id gets a new one, so a group that already has its id keeps it
    // when loaded again. A null item is left alone.
    if (item && !item->hasValue(VID_UUID_STR))
        group->repairValue([](SetupItem& target) { target.setUuid(kelm::Uuid(kelm::Uuid::Create)); });
    return group;
}

template <class Kind>
std::shared_ptr<Gauge> makeKind(GaugeModel* model, const kelm::RCPtr<SetupItem>& item, std::uint16_t code)
{
    // The choice is made at compile time, and the branch not taken is never instantiated, so a
    // kind needs just one of the two constructors. A class listed under two codes, such as
    // NeedleGauge, can learn which one was asked for only through the constructor that takes the
    // code.
    if constexpr (std::is_constructible_v<Kind, GaugeModel*, const kelm::RCPtr<SetupItem>&, std::uint16_t>)
        return std::make_shared<Kind>(model, item, code);
    else
        return std::make_shared<Kind>(model, item);
}

std::map<std::uint16_t, GaugeMaker>& makers()
{
    // Every kind built so far, listed here rather than registered from its own file: the
    // setup is a static library, whose files the linker leaves out unless something names
    // them, and a kind left out would load as an unknown gauge.
    static std::map<std::uint16_t, GaugeMaker> table{
        {GaugeGroup::TypeCode, &makeGroup},
        {WarningGauge::TypeCode, &makeKind<WarningGauge>},
        {RoundTachoGauge::TypeCode, &makeKind<RoundTachoGauge>},
        {BitGauge::TypeCode, &makeKind<BitGauge>},
        {BitmapGauge::TypeCode, &makeKind<BitmapGauge>},
        {ShapeGauge::TypeCode, &makeKind<ShapeGauge>},
        {AnimationGauge::TypeCode, &makeKind<AnimationGauge>},
        {CameraGauge::TypeCode, &makeKind<CameraGauge>},
        {ValueGauge::TypeCode, &makeKind<ValueGauge>},
        {TextGauge::TypeCode, &makeKind<TextGauge>},
        {TextInputGauge::TypeCode, &makeKind<TextInputGauge>},
        {TextHistoryGauge::TypeCode, &makeKind<TextHistoryGauge>},
        {TextMsgGauge::TypeCode, &makeKind<TextMsgGauge>},
        {VTBarGauge::TypeCode, &makeKind<VTBarGauge>},
        {HTBarGauge::TypeCode, &makeKind<HTBarGauge>},
        {VSBarGauge::TypeCode, &makeKind<VSBarGauge>},
        {HSBarGauge::TypeCode, &makeKind<HSBarGauge>},
        {BarTachoGauge::TypeCode, &makeKind<BarTachoGauge>},
        {NeedleGauge::NeedleCode, &makeKind<NeedleGauge>},
        {NeedleGauge::ArcCode, &makeKind<NeedleGauge>},
        {LimiterGauge::LimiterCode, &makeKind<LimiterGauge>},
        {LimiterGauge::LedCode, &makeKind<LimiterGauge>},
        {MenuGauge::TypeCode, &makeKind<MenuGauge>},
        {GraphGauge::TypeCode, &makeKind<GraphGauge>},
        {CrossHairGauge::TypeCode, &makeKind<CrossHairGauge>},
        {FileExplorerGauge::TypeCode, &makeKind<FileExplorerGauge>},
    };
    return table;
}

// Folds A to Z only, whatever the locale: 'B' is 66 - 65 + 97 = 98, 'b'. Other bytes, including
// those of non-ASCII letters, pass unchanged. Table and lookup must both use this folding.
char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string loweredAscii(std::string_view text)
{
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), lowerAscii);
    return lowered;
}

struct NamedCode
{
    std::string lowered;
    std::uint16_t code = 0;
};

// The code names folded to lower case and sorted, made once: an import asks for every gauge
// it reads. Of two codes whose names fold alike, the one compared first in NamedCodes stays.
const std::vector<NamedCode>& namedCodesByName()
{
    static const std::vector<NamedCode> table = [] {
        std::vector<NamedCode> entries;
        for (const std::uint16_t code : NamedCodes) {
            std::string lowered = loweredAscii(gaugeTypeCodeName(code));
            // Checked before sorting, while entries still stand in NamedCodes order, which is what
            // lets the earlier code win.
            const bool taken = std::any_of(entries.begin(), entries.end(),
                                           [&lowered](const NamedCode& e) { return e.lowered == lowered; });
            if (!taken)
                entries.push_back({std::move(lowered), code});
        }
        // std::string orders bytes as unsigned values, and gaugeTypeFromName must compare the same
        // way for its binary search to work.
        std::sort(entries.begin(), entries.end(),
                  [](const NamedCode& a, const NamedCode& b) { return a.lowered < b.lowered; });
        return entries;
    }();
    return table;
}

} // namespace

bool isGaugeFactoryCode(std::uint16_t code)
{
    return std::find(FactoryCodes.begin(), FactoryCodes.end(), code) != FactoryCodes.end();
}

// Installs a maker and returns the former one, empty if there was none, so that a caller can put
// it back later. An empty maker removes the kind: gaugeFactory then returns null for that code. An
// unlisted code throws before the table is touched.
GaugeMaker setGaugeMaker(std::uint16_t code, GaugeMaker maker)
{
    if (!isGaugeFactoryCode(code))
        throw std::invalid_argument("gauge type code " + std::to_string(code) + " has no gauge class");
    GaugeMaker& slot = makers()[code];
    GaugeMaker previous = std::exchange(slot, std::move(maker));
    // Indexing above adds a slot for an absent code, so an empty one is erased here. The slot
    // reference is dead after that.
    if (!slot)
        makers().erase(code);
    return previous;
}

bool gaugeFactoryMakes(std::uint16_t code)
{
    // find, unlike indexing, adds no entry for a code that is merely asked about.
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
    // The name is folded letter by letter as it is compared, in the byte order the table is
    // sorted in, so that no folded copy of it is made.
    const auto compareFolded = [](std::string_view folded, std::string_view text) {
        const std::size_t common = std::min(folded.size(), text.size());
        for (std::size_t i = 0; i < common; ++i) {
            // Plain char may be signed, which would put bytes above 127 before the letters and
            // break the match with the table's order.
            const auto a = static_cast<unsigned char>(folded[i]);
            const auto b = static_cast<unsigned char>(lowerAscii(text[i]));
            if (a != b)
                return a < b ? -1 : 1;
        }
        // With equal common parts the shorter text comes first: "bar" against "BARS" agrees on
        // three letters, then 3 < 4 gives -1.
        return folded.size() == text.size() ? 0 : (folded.size() < text.size() ? -1 : 1);
    };
    const std::vector<NamedCode>& table = namedCodesByName();
    const auto found = std::lower_bound(table.begin(), table.end(), name, [&](const NamedCode& e, std::string_view key) {
        return compareFolded(e.lowered, key) < 0;
    });
    // lower_bound yields the first entry not below the name, which may be a different name or the
    // end, so equality is tested before its code is used.
    return found != table.end() && compareFolded(found->lowered, name) == 0 ? found->code : 0;
}
