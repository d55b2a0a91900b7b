// ECU calibration: 1 000 000 one-byte writes inside one update bracket with 1 000 receivers
// watching distinct objects, flushed once (goal: under 1 s); single writes each flushed, with
// 1 000 receivers (goal: each under 5 µs); the sum and the CRC checksum of a 4 MiB region (goal:
// each under 10 ms); contentDigest of 4 MiB (goal: under 20 ms); objectsAt over a definition of
// 20 000 objects: the index built (goal: under 50 ms) and then queried (goal: each under 2 µs);
// saving and loading a calibration of a 4 MiB region, 100 log maps of 16 x 16 cells with targets
// and 50 settings (goal: each way under 50 ms); the switch model over 17 group objects: its
// 2 000 rows built (goal: under 20 ms) and all of them computed (goal: under 100 ms).
#include "calibration/kelmcom_calibration.h"
#include "calibration/kelmcom_pinmodel.h"
#include "identity/kelmcom_ecuidentity.h"
#include "model/kelmcom_ecuobject.h"
#include "model/kelmcom_logmap.h"
#include "model/kelmcom_parameter.h"
#include "model/kelmcom_table.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_region.h"
#include "notify/kelmcom_notification.h"

#include "core/kelm_guardedobject.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t RegionStart = 0x100000;
constexpr std::uint32_t RegionSize = 4u << 20;
constexpr int Receivers = 1'000;
constexpr std::uint8_t Keep = kelmcom::KeepState;

class PlacedObject : public kelmcom::EcuObject
{
public:
    std::unique_ptr<kelmcom::MetaObject> clone() const override { return std::make_unique<PlacedObject>(*this); }
};

struct Listener
{
    int told = 0;
    void onNotify(const kelmcom::NotificationDetails&) { ++told; }
};

// One 4 MiB region of the given checksum, objects of 4 bytes each side by side from its start,
// and optionally a receiver watching each of the first receivers objects.
struct Fixture
{
    kelm::RefCountedGuardedPtr<kelmcom::Kyn> document{new kelmcom::Kyn};
    kelm::RefCountedGuardedPtr<kelmcom::Calibration> calibration;
    std::vector<kelmcom::EcuObject*> objects;
    std::vector<Listener> listeners;
    std::vector<std::unique_ptr<kelmcom::NotificationReceiver>> receivers;

    Fixture(int objectCount, int receiverCount, std::uint32_t checksumType = kelmcom::Region::NoChecksum,
            std::uint32_t width = 1)
    {
        auto region = std::make_unique<kelmcom::Region>();
        region->start = kelmcom::DataRef{RegionStart, 1, 0};
        region->size = RegionSize;
        region->end = kelmcom::DataRef{RegionStart + RegionSize - width, width, 0};
        region->checksumType = checksumType;
        region->endianMode = 2;
        document->regions.append(std::move(region));
        for (int i = 0; i < objectCount; ++i) {
            auto object = std::make_unique<PlacedObject>();
            object->setRef(kelmcom::DataRef{RegionStart + 4u * static_cast<std::uint32_t>(i), 4, 0});
            object->setFlags(kelmcom::EcuObject::FlagInCalibration);
            objects.push_back(static_cast<kelmcom::EcuObject*>(document->parameters.append(std::move(object))));
        }
        calibration = kelm::RefCountedGuardedPtr<kelmcom::Calibration>(new kelmcom::Calibration(document.get()));
        listeners.resize(static_cast<std::size_t>(receiverCount));
        for (int i = 0; i < receiverCount; ++i) {
            auto receiver = std::make_unique<kelmcom::NotificationReceiver>();
            receiver->bind(&listeners[static_cast<std::size_t>(i)], &Listener::onNotify);
            receiver->setService(calibration->notificationService());
            receiver->watch(objects[static_cast<std::size_t>(i)]);
            receivers.push_back(std::move(receiver));
        }
    }
};

void BM_MillionWritesInOneBracket(benchmark::State& state)
{
    Fixture f(Receivers, Receivers);
    std::uint8_t round = 0;
    for (auto _ : state) {
        ++round;
        f.calibration->beginUpdate();
        for (std::uint32_t i = 0; i < 1'000'000; ++i) {
            const auto value = static_cast<std::uint8_t>(round + i);
            f.calibration->writeBytes({RegionStart + i, 1, 0}, &value, Keep);
        }
        f.calibration->endUpdate();
    }
    benchmark::DoNotOptimize(f.listeners.front().told);
}
BENCHMARK(BM_MillionWritesInOneBracket)->Unit(benchmark::kMillisecond);

void BM_SingleWritesEachFlushed(benchmark::State& state)
{
    Fixture f(Receivers, Receivers);
    std::uint32_t i = 0;
    for (auto _ : state) {
        const auto value = static_cast<std::uint8_t>(i * 7 + 1);
        f.calibration->writeBytes({RegionStart + (i % (4 * Receivers)), 1, 0}, &value, Keep);
        ++i;
    }
    benchmark::DoNotOptimize(f.listeners.front().told);
}
BENCHMARK(BM_SingleWritesEachFlushed)->Iterations(100'000)->Unit(benchmark::kMicrosecond);

void fillRegion(kelmcom::Calibration& calibration)
{
    std::vector<std::uint8_t> bytes(RegionSize);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
    calibration.writeBytes({RegionStart, RegionSize, 0}, bytes.data(), Keep);
}

void BM_Checksum4MiB(benchmark::State& state)
{
    Fixture f(0, 0, static_cast<std::uint32_t>(state.range(0)), 2);
    fillRegion(*f.calibration);
    std::uint32_t value = 0;
    for (auto _ : state) {
        f.calibration->computeChecksum(0, &value);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_Checksum4MiB)->Arg(kelmcom::Region::Additive)->Arg(kelmcom::Region::Crc)->Unit(benchmark::kMillisecond);

void BM_ContentDigest4MiB(benchmark::State& state)
{
    Fixture f(0, 0);
    fillRegion(*f.calibration);
    std::uint8_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        f.calibration->writeBytes({RegionStart, 1, 0}, &round, Keep);
        state.ResumeTiming();
        benchmark::DoNotOptimize(f.calibration->contentDigest());
    }
}
BENCHMARK(BM_ContentDigest4MiB)->Unit(benchmark::kMillisecond);

void BM_ObjectIndexBuild20000(benchmark::State& state)
{
    Fixture f(20'000, 0);
    std::uint8_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A changed byte raises the revision, which makes the next query build again.
        ++round;
        f.calibration->writeBytes({RegionStart, 1, 0}, &round, Keep);
        state.ResumeTiming();
        benchmark::DoNotOptimize(f.calibration->objectsAt({RegionStart, 1, 0}, nullptr));
    }
}
BENCHMARK(BM_ObjectIndexBuild20000)->Unit(benchmark::kMillisecond);

void BM_ObjectsAtQuery20000(benchmark::State& state)
{
    Fixture f(20'000, 0);
    f.calibration->objectsAt({RegionStart, 1, 0}, nullptr);
    std::uint32_t i = 0;
    std::vector<kelmcom::MetaObject*> found;
    for (auto _ : state) {
        found.clear();
        benchmark::DoNotOptimize(f.calibration->objectsAt({RegionStart + (i * 40503u) % (80'000u), 6, 0}, &found));
        ++i;
    }
}
BENCHMARK(BM_ObjectsAtQuery20000)->Unit(benchmark::kNanosecond);

// The 4 MiB region filled, 100 log maps of 16 x 16 cells with their targets, 50 settings.
struct FileFixture : Fixture
{
    FileFixture() : Fixture(0, 0)
    {
        document->identity = kelmcom::EcuIdentity::fromNameAndVersion(L"ECU1", L"V1");
        auto value = std::make_unique<kelmcom::Parameter>();
        value->setName(L"Lambda");
        value->setRef(kelmcom::DataRef{RegionStart, 2, 0});
        document->parameters.append(std::move(value));
        auto map = std::make_unique<kelmcom::Map>();
        map->setName(L"Base");
        map->xAxis().count = 16;
        map->yAxis().count = 16;
        document->maps.append(std::move(map));
        for (int i = 0; i < 100; ++i) {
            auto logMap = std::make_unique<kelmcom::LogMap>();
            logMap->setName(kelm::String(L"Learn %0").arg(i));
            logMap->setMapBase(0);
            logMap->setLogParameter(0);
            document->logMaps.append(std::move(logMap));
        }
        calibration = kelm::RefCountedGuardedPtr<kelmcom::Calibration>(new kelmcom::Calibration(document.get()));
        fillRegion(*calibration);
        for (int k = 0; k < 100; ++k)
            for (int i = 0; i < 16; ++i)
                for (int j = 0; j < 16; ++j) {
                    kelmcom::LogMap* logMap = document->logMapAt(k);
                    calibration->setLogMapCell(logMap, i, j, static_cast<float>(i * j), 1.0f, 1);
                    calibration->setLogMapTarget(logMap, i, j, kelm::NumberValue(i + j, kelm::NumberValue::UInt16));
                }
        for (int i = 0; i < 50; ++i)
            calibration->setValue(kelm::String(L"Setting %0").arg(i), kelm::Variant(i));
    }
};

void BM_SaveCalibration(benchmark::State& state)
{
    FileFixture f;
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        f.calibration->saveToBuffer(bytes, nullptr);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_SaveCalibration)->Unit(benchmark::kMillisecond);

void BM_LoadCalibration(benchmark::State& state)
{
    FileFixture f;
    std::vector<std::uint8_t> bytes;
    f.calibration->saveToBuffer(bytes, nullptr);
    for (auto _ : state) {
        auto loaded = kelmcom::Calibration::checkIdentity(bytes.data(), bytes.size(), f.document.get(), nullptr);
        benchmark::DoNotOptimize(loaded.get());
    }
}
BENCHMARK(BM_LoadCalibration)->Unit(benchmark::kMillisecond);

// 17 group objects of 15 bytes: 2 040 switch rows, with a single-bit object on each group.
struct SwitchFixture : Fixture
{
    SwitchFixture() : Fixture(0, 0)
    {
        for (int d = 1; d <= 17; ++d) {
            const kelmcom::DataRef ref{RegionStart + 16u * static_cast<std::uint32_t>(d), 15, 0};
            auto group = std::make_unique<kelmcom::Parameter>();
            group->setName(kelm::String(L"Switches#%0").arg(d));
            group->setRef(ref);
            document->parameters.append(std::move(group));
            auto bit = std::make_unique<kelmcom::Parameter>();
            bit->setName(kelm::String(L"Input %0").arg(d));
            bit->setRef(ref);
            bit->setBitMask(4);
            document->parameters.append(std::move(bit));
        }
        calibration = kelm::RefCountedGuardedPtr<kelmcom::Calibration>(new kelmcom::Calibration(document.get()));
    }
};

void BM_SwitchModelBuild(benchmark::State& state)
{
    SwitchFixture f;
    kelmcom::SwitchModel* model = f.calibration->switchModel();
    for (auto _ : state) {
        model->rebuild();
        benchmark::DoNotOptimize(model->entryCount());
    }
}
BENCHMARK(BM_SwitchModelBuild)->Unit(benchmark::kMillisecond);

void BM_SwitchModelComputeAll(benchmark::State& state)
{
    SwitchFixture f;
    kelmcom::SwitchModel* model = f.calibration->switchModel();
    for (auto _ : state) {
        model->invalidate();
        for (int row = 0; row < model->entryCount(); ++row)
            benchmark::DoNotOptimize(model->entryAt(row));
    }
}
BENCHMARK(BM_SwitchModelComputeAll)->Unit(benchmark::kMillisecond);

} // namespace
