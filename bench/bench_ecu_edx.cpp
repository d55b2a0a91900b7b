// EDX extensions: reading a 2 MB text of 500 connectors with 40 pins each, 2 000 functions, 50
// templates and 200 conditional blocks (goal: under 300 ms); the descriptions of 1 000 pins
// against a definition of 4 000 options (goal: under 100 ms); the runtime functions of 2 000
// functions brought up to date after one option changed (goal: under 5 ms).
#include "calibration/kelmcom_calibration.h"
#include "edx/kelmcom_edxextension.h"
#include "edx/kelmcom_pindescription.h"
#include "edx/kelmcom_runtimefunctions.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_option.h"
#include "model/kelmcom_region.h"

#include "core/kelm_guardedobject.h"
#include "data/kelm_numbervalue.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using kelmcom::EcuDefExtension;

class ExtensionCalibration : public kelmcom::Calibration
{
public:
    using Calibration::Calibration;
    EcuDefExtension* edx = nullptr;
    EcuDefExtension* extension() override { return edx; }
};

// A definition of options "Sel 0" ... one byte each in one region, with a calibration.
struct Definition
{
    explicit Definition(int options)
    {
        auto region = std::make_unique<kelmcom::Region>();
        region->start = kelmcom::DataRef{0x10000, 1, 0};
        region->size = 0x10000;
        region->end = kelmcom::DataRef{0x1FFFF, 1, 0};
        document->regions.append(std::move(region));
        for (int i = 0; i < options; ++i) {
            auto option = std::make_unique<kelmcom::Option>();
            option->setName(kelm::String(L"Sel ") + kelm::String::number(i));
            option->setRef({0x10000u + static_cast<std::uint32_t>(i), 1, 0});
            option->setFlags(option->flags() | kelmcom::EcuObject::FlagInCalibration);
            document->options.append(std::move(option));
        }
        calibration = kelm::RefCountedGuardedPtr<ExtensionCalibration>(new ExtensionCalibration(document.get()));
        document->setActiveCalibration(calibration.get());
    }

    void set(int option, std::int64_t value)
    {
        kelmcom::MetaObject* object = document->optionAt(option);
        object->writeRaw(calibration.get(), kelm::NumberValue::fromInt64(value, object->rawType()), {});
    }

    kelm::RefCountedGuardedPtr<kelmcom::Kyn> document{new kelmcom::Kyn};
    kelm::RefCountedGuardedPtr<ExtensionCalibration> calibration;
};

std::string bigText()
{
    std::string text = "{a2d_options: \"Sel $N\", a2ds: [";
    for (int i = 0; i < 100; ++i)
        text += "{id: " + std::to_string(i) + ", pullup: 4700, channel: \"Ch" + std::to_string(i) + "\"},";
    text += "], connectors: [";
    for (int c = 0; c < 500; ++c) {
        text += "{id: \"C" + std::to_string(c) + "\", part: \"Part number " + std::to_string(c) +
                "\", pos: [1.5, 2.5], size: {w: 10, h: 20}, sections: [{id: \"S\", pin_offset: {x: 1, y: 2}, pins: [";
        for (int p = 0; p < 40; ++p)
            text += "{id: \"P" + std::to_string(p) + "\", func: \"Function of pin " + std::to_string(p) +
                    "\", a2d: " + std::to_string(p) + ", pos: [" + std::to_string(p) +
                    ", 3], comment: \"Pin comment\"},\n";
        text += "]}]},\n";
    }
    text += "], function_templates: [";
    for (int t = 0; t < 50; ++t)
        text += "{id: \"tpl" + std::to_string(t) + "_$N\", name: \"Template " + std::to_string(t) + " $1\", options: [\"Sel $1\"]},";
    text += "], functions: [";
    for (int f = 0; f < 2000; ++f)
        text += "{id: \"f" + std::to_string(f) + "\", name: \"Function " + std::to_string(f) +
                "\", enable_if: {option: \"Sel " + std::to_string(f % 100) + "\"}, options: [\"Sel " + std::to_string(f % 4000) +
                "\"], functions: [\"tpl" + std::to_string(f % 50) + "_" + std::to_string(f) + "\"]},\n";
    text += "], conditional: [";
    for (int b = 0; b < 200; ++b)
        text += "[{condition: \"option('Sel " + std::to_string(b) + "') == 1\", value: {ecu_family: \"F" + std::to_string(b) +
                "\"}}, {value: {ecu_family: \"G" + std::to_string(b) + "\"}}],";
    text += "]}";
    return text;
}

void BM_ReadEdx(benchmark::State& state)
{
    Definition definition(200);
    const std::string text = bigText();
    for (auto _ : state) {
        auto extension = EcuDefExtension::create(definition.document.get());
        benchmark::DoNotOptimize(extension->readSource(text, L"big.edx"));
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadEdx)->Unit(benchmark::kMillisecond);

void BM_DescribePins(benchmark::State& state)
{
    Definition definition(4000);
    auto extension = EcuDefExtension::create(definition.document.get());
    definition.calibration->edx = extension.get();
    std::string text = "{a2d_options: \"Sel $N\", connectors: {id: \"C\", sections: {id: \"S\", pins: [";
    for (int p = 0; p < 1000; ++p)
        text += "{id: \"P" + std::to_string(p) + "\", a2d: " + std::to_string(p) + "},";
    text += "]}}}";
    extension->readSource(text, L"pins.edx");
    for (int i = 0; i < 4000; i += 7)
        definition.set(i, i % 1000);
    const auto& pins = extension->connectors.at(0)->sections.at(0)->pins;
    for (auto _ : state) {
        for (const auto& pin : pins) {
            kelmcom::PinDescription description;
            description.update(definition.calibration.get(), *pin);
            benchmark::DoNotOptimize(description.conflict);
        }
    }
}
BENCHMARK(BM_DescribePins)->Unit(benchmark::kMillisecond);

void BM_UpdateRuntimeFunctions(benchmark::State& state)
{
    Definition definition(4000);
    auto extension = EcuDefExtension::create(definition.document.get());
    std::string text = "{functions: [";
    for (int f = 0; f < 2000; ++f)
        text += "{id: \"f" + std::to_string(f) + "\", enable_if: {option: \"Sel " + std::to_string(f % 100) +
                "\"}, options: [\"Sel " + std::to_string(100 + f) + "\", \"Sel " + std::to_string(2100 + f % 1900) +
                "\"], functions: [\"f" + std::to_string(f + 2000 / 2) + "\"]},";
    text += "]}";
    extension->readSource(text, L"functions.edx");
    kelmcom::RuntimeFunctions functions(*extension, definition.calibration.get(), &extension->reporter);
    functions.update();
    std::int64_t value = 0;
    for (auto _ : state) {
        state.PauseTiming();
        value ^= 1;
        definition.set(0, value);
        state.ResumeTiming();
        benchmark::DoNotOptimize(functions.update());
    }
}
BENCHMARK(BM_UpdateRuntimeFunctions)->Unit(benchmark::kMicrosecond);

} // namespace
