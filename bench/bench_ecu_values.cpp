// ECU values: ValueFormat::format of 1 000 000 values (goal: under 200 ms); raw to physical to
// text and back for 1 000 000 values of a scaled ComType (goal: under 500 ms); the address index
// over 20 000 objects, built (goal: under 20 ms) and then queried (goal: each query under 2 µs),
// directly and through the document, which checks first that no edit made its index stale;
// toPhysical and toRaw of 1 000 000 values through a chain of three user scalars whose gains
// come from options, caches in effect (goal: under 300 ms each way).
#include "model/kelmcom_addressindex.h"
#include "model/kelmcom_calibrationinterface.h"
#include "model/kelmcom_comtype.h"
#include "model/kelmcom_ecuobject.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_option.h"
#include "model/kelmcom_userscalar.h"
#include "model/kelmcom_valueformat.h"

#include "data/kelm_numbervalue.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int Values = 1'000'000;
constexpr int Objects = 20'000;

class PlacedObject : public kelmcom::EcuObject
{
public:
    std::unique_ptr<kelmcom::MetaObject> clone() const override { return std::make_unique<PlacedObject>(*this); }
};

void BM_ValueFormatMillion(benchmark::State& state)
{
    const kelmcom::ValueFormat format(kelm::String(L"-999.##"));
    kelm::String out;
    for (auto _ : state) {
        for (int i = 0; i < Values; ++i) {
            format.format(kelm::NumberValue::fromDouble(i * 0.37 - 1000.0), out);
            benchmark::DoNotOptimize(out);
        }
    }
}
BENCHMARK(BM_ValueFormatMillion)->Unit(benchmark::kMillisecond);

void BM_ComTypeRoundTripMillion(benchmark::State& state)
{
    kelmcom::ComType value;
    value.setRef(kelmcom::DataRef{0x100, 2, 0});
    value.multiplier = 0.25;
    value.offset = -40;
    value.setFormatText(kelm::String(L"#.##"));
    bool ok = false;
    for (auto _ : state) {
        for (int i = 0; i < Values; ++i) {
            const kelm::NumberValue raw(static_cast<std::uint64_t>(i & 0xFFFF), kelm::NumberValue::UInt16);
            const kelm::String text = value.valueToText(raw);
            benchmark::DoNotOptimize(value.textToValue(text, &ok));
        }
    }
}
BENCHMARK(BM_ComTypeRoundTripMillion)->Unit(benchmark::kMillisecond);

// Objects of 1 to 8 bytes packed with overlaps, as tables over shared memory lie.
std::vector<PlacedObject> manyObjects()
{
    std::vector<PlacedObject> objects(Objects);
    for (int i = 0; i < Objects; ++i)
        objects[i].setRef(kelmcom::DataRef{static_cast<std::uint32_t>(i * 4), static_cast<std::uint32_t>(1 + i % 8), 0});
    return objects;
}

void BM_AddressIndexBuild(benchmark::State& state)
{
    std::vector<PlacedObject> objects = manyObjects();
    for (auto _ : state) {
        kelmcom::AddressIndex index;
        for (auto& object : objects)
            index.addObject(&object);
        benchmark::DoNotOptimize(index);
    }
}
BENCHMARK(BM_AddressIndexBuild)->Unit(benchmark::kMillisecond);

void BM_AddressIndexQuery(benchmark::State& state)
{
    std::vector<PlacedObject> objects = manyObjects();
    kelmcom::AddressIndex index;
    for (auto& object : objects)
        index.addObject(&object);
    kelmcom::AddressIndex::Objects result;
    std::uint32_t address = 0;
    for (auto _ : state) {
        result.clear();
        index.query(kelmcom::DataRef{address, 4, 0}, result);
        benchmark::DoNotOptimize(result.data());
        address = (address + 4099) % (Objects * 4);
    }
}
BENCHMARK(BM_AddressIndexQuery)->Unit(benchmark::kMicrosecond);

void BM_DocumentQuery(benchmark::State& state)
{
    kelm::RefCountedGuardedPtr<kelmcom::Kyn> document(new kelmcom::Kyn);
    for (int i = 0; i < Objects; ++i) {
        auto object = std::make_unique<PlacedObject>();
        object->setRef(kelmcom::DataRef{static_cast<std::uint32_t>(i * 4), static_cast<std::uint32_t>(1 + i % 8), 0});
        document->parameters.append(std::move(object));
    }
    document->objectsOverlapping(kelmcom::DataRef{0, 1, 0});   // builds the index
    kelmcom::AddressIndex::Objects result;
    std::uint32_t address = 0;
    for (auto _ : state) {
        result.clear();
        document->objectsAt(kelmcom::DataRef{address, 4, 0}, result);
        benchmark::DoNotOptimize(result.data());
        address = (address + 4099) % (Objects * 4);
    }
}
BENCHMARK(BM_DocumentQuery)->Unit(benchmark::kMicrosecond);

// Every option reads the byte 3.
class ConstantCalibration : public kelmcom::NullCalibration
{
public:
    using NullCalibration::NullCalibration;
    kelmcom::EcuRaw rawValue(const kelmcom::DataRef& ref, std::uint8_t* state) override
    {
        const std::vector<std::uint8_t> data(ref.size, 3);
        if (state)
            *state = 0;
        return kelmcom::EcuRaw(data.data(), data.size());
    }
};

// Scalars 0 <- 1 <- 2 (2 is the child), each with its gain from an option of its own.
struct ScalarChain
{
    ScalarChain()
    {
        for (std::uint32_t i = 0; i < 3; ++i) {
            auto option = std::make_unique<kelmcom::Option>();
            option->setRef(kelmcom::DataRef{0x40 + i, 1, 0});
            document->options.append(std::move(option));
        }
        for (int i = 0; i < 3; ++i) {
            auto scalar = std::make_unique<kelmcom::UserScalar>();
            scalar->setName(i == 0 ? L"Top" : i == 1 ? L"Middle" : L"Child");
            auto* placed = static_cast<kelmcom::UserScalar*>(document->userScalars.append(std::move(scalar)));
            placed->setEnabled(true);
            placed->setFloatingInput(true);
            placed->setGainOption(i);
            placed->setGainScale(kelm::NumberValue::fromDouble(0.5 + i));
            placed->setOffset(kelm::NumberValue::fromDouble(i - 1.0));
            if (i > 0)
                placed->setParent(i - 1);
            child = placed;
        }
        document->setActiveCalibration(&calibration);
    }
    ~ScalarChain() { document->setActiveCalibration(nullptr); }

    kelm::RefCountedGuardedPtr<kelmcom::Kyn> document{new kelmcom::Kyn};
    ConstantCalibration calibration{document.get()};
    kelmcom::UserScalar* child = nullptr;
};

void BM_UserScalarChainToPhysicalMillion(benchmark::State& state)
{
    ScalarChain chain;
    for (auto _ : state) {
        for (int i = 0; i < Values; ++i)
            benchmark::DoNotOptimize(chain.child->toPhysical(kelm::NumberValue::fromDouble(i * 0.5), nullptr));
    }
}
BENCHMARK(BM_UserScalarChainToPhysicalMillion)->Unit(benchmark::kMillisecond);

void BM_UserScalarChainToRawMillion(benchmark::State& state)
{
    ScalarChain chain;
    for (auto _ : state) {
        for (int i = 0; i < Values; ++i)
            benchmark::DoNotOptimize(chain.child->toRaw(kelm::NumberValue::fromDouble(i * 0.5), nullptr));
    }
}
BENCHMARK(BM_UserScalarChainToRawMillion)->Unit(benchmark::kMillisecond);

} // namespace
