// Channel informations and their sensors: a deep clone of an information with 1 000 derived
// informations (under 1 ms), the settings digest of 10 000 informations (under 20 µs each),
// and the load and save of 10 000 sensor items, a thousand of each of the ten scaling kinds,
// in one session (under 5 µs per load). The counters "per info" and "per item" give the
// time of one.
#include "logdata/vlx_logdatachannelinfo.h"
#include "logdata/vlx_logsensorinfo.h"

#include "storage_ids.h"
#include "storage_session.h"

#include "data/kelm_numbervalue.h"

#include <obsidia5/obsidia5.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using kelm::NumberValue;
using vlx::LogChannelInfo;
using vlx::LogSensorInfo;

namespace {

// One run clones the root and these 1 000 derived infos, 1 001 in all.
constexpr int DerivedCount = 1000;
constexpr int DigestCount = 10000;
constexpr int PerKind = 1000;

// Call it after the timed loop, when state.iterations() is final. kIsRate divides the item total
// by the elapsed time and kInvert turns that into seconds for one item: 50 iterations of 10 000
// items in 2 s are 500 000 items, which the counter shows as 4 µs.
void perItem(benchmark::State& state, std::int64_t count, const char* name)
{
    state.SetItemsProcessed(state.iterations() * count);
    state.counters[name] = benchmark::Counter(static_cast<double>(state.iterations() * count),
                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Builds a rational sensor; only the name depends on i. The formatter is updated last, once the
// format text is in place.
kelm::RCPtr<LogSensorInfo> sensorFor(int i)
{
    auto sensor = kelm::makeRC<LogSensorInfo>();
    sensor->scalingKind = TID_RATIONAL;
    sensor->flags |= LogSensorInfo::Rational;
    sensor->name = kelm::String(L"Sensor ") + kelm::String(std::to_wstring(i));
    // The four conversion numbers are the same for each sensor, so differences between runs don't
    // come from the scaling data.
    sensor->conversion = {NumberValue::fromDouble(1.5), NumberValue::fromDouble(-2.0), NumberValue::fromDouble(0.0),
                          NumberValue::fromDouble(1.0)};
    sensor->formatText = L"999.9";
    sensor->updateFormatter();
    return sensor;
}

// Derives the texts and numbers from i so that the infos differ from each other. For i = 3 the
// script is "'Speed' * 3", the scale 0.03, the offset -3, the maximum 253 and the decimals 3.
std::shared_ptr<LogChannelInfo> channelFor(int i)
{
    auto info = std::make_shared<LogChannelInfo>();
    const kelm::String number(std::to_wstring(i));
    info->name = kelm::String(L"Channel ") + number;
    info->comment = kelm::String(L"Logged at the front right wheel, input ") + number;
    info->script = kelm::String(L"'Speed' * ") + number;
    info->units = kelm::units::UnitID(L"km/h", L"speed");
    info->scale = 0.01 * i;
    info->offset = -1.0 * i;
    info->minimum = -10.0;
    info->maximum = 250.0 + i;
    info->decimals = i % 4;
    info->formatText = L"999.9";
    // Half of the infos carry adjustment settings, so clones and digests meet both forms. Index 0,
    // the root of the clone benchmark, is even and has them.
    if (i % 2 == 0) {
        info->flags |= LogChannelInfo::Adjustment;
        info->filter = vlx::LogFilterKind::Lowpass;
        info->adjustmentBase = L"Speed";
    }
    return info;
}

void BM_LogChannelInfo_DeepClone1000Derived(benchmark::State& state)
{
    const std::shared_ptr<LogChannelInfo> root = channelFor(0);
    root->setSensorInfo(sensorFor(0));
    // Keeps a reference to each derived info until the benchmark ends, so the whole family stays
    // alive while it is cloned.
    std::vector<std::shared_ptr<LogChannelInfo>> derived;
    for (int i = 1; i <= DerivedCount; ++i) {
        derived.push_back(channelFor(i));
        derived.back()->setSensorInfo(sensorFor(i));
        // This call makes the info a derived one of root; root->derivedInfos() is checked against
        // it below.
        derived.back()->setSourceChannel(root);
    }
    // Without the links the clone would copy fewer infos than the counter divides by. An error set
    // before the loop makes the loop run no iterations.
    if (root->derivedInfos().size() != static_cast<std::size_t>(DerivedCount))
        state.SkipWithError("the derived infos were not linked");
    // The returned temporary is released at the end of each iteration, so that release is part of
    // the measured time.
    for (auto _ : state)
        benchmark::DoNotOptimize(LogChannelInfo::deepClone(*root));
    // The root is cloned along with its derived infos, hence the 1: an iteration of 1 001 µs shows
    // as 1 µs per info.
    perItem(state, DerivedCount + 1, "per info");
}
BENCHMARK(BM_LogChannelInfo_DeepClone1000Derived)->Unit(benchmark::kMicrosecond);

void BM_LogChannelInfo_SettingsDigest(benchmark::State& state)
{
    std::vector<std::shared_ptr<LogChannelInfo>> infos;
    infos.reserve(DigestCount);
    for (int i = 0; i < DigestCount; ++i)
        infos.push_back(channelFor(i));
    // The infos are built beforehand, so only the digests are timed. One iteration covers all 10
    // 000: 200 ms for it would be 20 µs per info.
    for (auto _ : state) {
        for (const std::shared_ptr<LogChannelInfo>& info : infos)
            benchmark::DoNotOptimize(info->settingsDigest());
    }
    perItem(state, DigestCount, "per info");
}
BENCHMARK(BM_LogChannelInfo_SettingsDigest)->Unit(benchmark::kMillisecond);

// A sensor of that scaling kind with the settings its kind stores.
LogSensorInfo sensorOfKind(std::uint16_t kind, int i)
{
    LogSensorInfo sensor;
    // The kind arrives as the unsigned item id, while the sensor holds it signed. The flag on the
    // next line has to come from the same kind, so the two agree.
    sensor.scalingKind = static_cast<std::int16_t>(kind);
    sensor.flags |= LogSensorInfo::scalingFlag(kind);
    sensor.name = kelm::String(L"Sensor ") + kelm::String(std::to_wstring(i));
    sensor.comment = L"Bench sensor";
    sensor.minimum = -40.0;
    sensor.maximum = 150.0;
    sensor.formatText = L"999.9";
    // Scalar, integrate, integrator and function string get no settings beyond the common ones
    // above and end in the default case.
    switch (kind) {
    case TID_RATIONAL:
        sensor.conversion = {NumberValue::fromDouble(3.0), NumberValue::fromDouble(-2.0), NumberValue::fromDouble(0.5),
                             NumberValue::fromDouble(4.0)};
        break;
    case TID_BITMASK:
        sensor.bitMask = 0x0FF0;
        break;
    case TID_FUNCTION:
        // Eight points from (0, -40) over (128, -15) to (896, 135), which stay within the minimum
        // and maximum set above.
        for (int p = 0; p < 8; ++p)
            sensor.functionTable.entries.push_back({NumberValue::fromDouble(p * 128.0), NumberValue::fromDouble(p * 25.0 - 40.0)});
        // Runs after the last entry is added, so that it works on the complete table; sortItems()
        // below follows its list in the same way.
        sensor.functionTable.rebuild();
        break;
    case TID_COMSTR:
        sensor.count = 12;
        break;
    case TID_BIT_STRING:
        sensor.bitStrings.items = {{1, 0x4, L"Low"}, {0, 0x1, L"On"}, {0, 0x2, L"Fault"}};
        sensor.bitStrings.sortItems();
        break;
    case TID_MATHS:
        sensor.mathFunction = L"'Oil' * 2";
        break;
    default:
        break;
    }
    return sensor;
}

// Ten thousand sensor items in one session, and the sensors loaded from them.
struct SensorItems
{
    // Fills the session kind by kind, so items are grouped: index 2 500 is number 500 of
    // TID_INTEGRATE, the third kind. Each kind is listed once, which lets i count from 0 within
    // it.
    SensorItems()
    {
        static constexpr std::uint16_t kinds[] = {TID_SCALAR,          TID_RATIONAL, TID_INTEGRATE,  TID_INTEGRATOR,
                                                  TID_BITMASK,         TID_FUNCTION, TID_FUNCTION_STRING,
                                                  TID_COMSTR,          TID_BIT_STRING, TID_MATHS};
        const OB5_Item root = OB5_getRoot(session.handle());
        for (const std::uint16_t kind : kinds) {
            // The items have to exist before OB5_getItem can fetch them by index.
            OB5_appendItems(root, kind, PerKind);
            for (int i = 0; i < PerKind; ++i) {
                const OB5_Item item = OB5_getItem(root, kind, i);
                sensorOfKind(kind, i).save(item);
                if (kind == TID_MATHS) {
                    // The stored formula's terms: the load reads them.
                    OB5_appendItems(item, TID_GROUP, 3);
                    for (int t = 0; t < 3; ++t) {
                        // The three terms get the codes 0, 1, 0. The code sits in a variable
                        // because OB5_setValue takes its address and size.
                        const std::uint16_t code = t == 1 ? 1 : 0;
                        OB5_setValue(OB5_getItem(item, TID_GROUP, t), VID_OPERATOR, &code, sizeof code);
                    }
                }
                items.push_back(item);
            }
        }
        // One default sensor for each item, so that sensors[i] belongs to items[i] in both
        // benchmarks.
        sensors.resize(items.size());
    }

    // Declared first and so destroyed last: the item handles below refer to this session.
    Obsidia5::Session session;
    std::vector<OB5_Item> items;
    std::vector<LogSensorInfo> sensors;
};

void BM_LogSensorInfo_Load10000Items(benchmark::State& state)
{
    SensorItems store;
    for (auto _ : state) {
        // The same sensor objects are loaded again in each iteration, so from the second one on a
        // load replaces settings that are already there.
        for (std::size_t i = 0; i < store.items.size(); ++i)
            if (!store.sensors[i].load(store.items[i]))
                state.SkipWithError("a sensor item did not load");
    }
    // The count is taken from the store, 10 kinds of 1 000 items, and so follows a change to
    // either.
    perItem(state, static_cast<std::int64_t>(store.items.size()), "per item");
}
BENCHMARK(BM_LogSensorInfo_Load10000Items)->Unit(benchmark::kMillisecond);

void BM_LogSensorInfo_Save10000Items(benchmark::State& state)
{
    SensorItems store;
    // The sensors start out empty. Loading them first, outside the timing, gives the saves each
    // kind's real settings to write.
    for (std::size_t i = 0; i < store.items.size(); ++i)
        store.sensors[i].load(store.items[i]);
    for (auto _ : state) {
        // Each sensor goes back to the item it came from, which already holds saved values; no new
        // sensor items are appended.
        for (std::size_t i = 0; i < store.items.size(); ++i)
            if (!store.sensors[i].save(store.items[i]))
                state.SkipWithError("a sensor item was not saved");
    }
    perItem(state, static_cast<std::int64_t>(store.items.size()), "per item");
}
BENCHMARK(BM_LogSensorInfo_Save10000Items)->Unit(benchmark::kMillisecond);

} // namespace
