// The LED models as the LED grid and the LED states dialog rebuild them on every change of
// their items. Goals (release build, one core), each well inside one 60 Hz frame:
// - an LEDModel over the largest catalogue set (QMB-255GT, 23 LEDs) built and every cell text
//   read: under 1 ms;
// - every cell text and swatch of an LEDStatesModel over 64 numbered LEDs, each with a state
//   (colour, flash colour, flash rate, direct-drive channel): under 1 ms;
// - a PropertyMerger over 64 rows of five properties under one category, merged into one
//   form: under 2 ms.
#include "catalogue/setup_displaydefinition.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_companions.h"
#include "leds/setup_ledediting.h"
#include "leds/setup_ledmodel.h"
#include "leds/setup_ledsetup.h"
#include "leds/setup_ledstatesmodel.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "model/kelm_commandhistory.h"
#include "model/kelm_property2.h"
#include "model/kelm_propertycategory.h"
#include "model/kelm_propertymodel.h"
#include "model/kelm_setupundoscope.h"
#include "model/kelm_valuepolicies.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// QMB-255GT: 23 grid LEDs, flash channels, fixed colours.
constexpr std::uint16_t LargestLedDisplay = 23;
constexpr std::uint8_t StateLeds = 64;

struct LedSetup
{
    kelm::CommandHistory history;
    std::shared_ptr<SetupModel> model;

    LedSetup()
    {
        const SetupCompanionFactories saved = setupCompanionFactories();
        installUnifiedChannelModelCompanion();
        installLedSetupCompanion();
        model = newSetupModel(LargestLedDisplay);
        setupCompanionFactories() = saved;
        model->setUndoHandler(&history);
    }
    ~LedSetup() { model->setUndoHandler(nullptr); }
};

LedSetup& ledSetup()
{
    static LedSetup made;
    return made;
}

std::size_t readAllCells(const kelm::Model& model)
{
    std::size_t characters = 0;
    const int rows = model.rowCount(kelm::ModelIndex::invalid());
    const int columns = model.columnCount(kelm::ModelIndex::invalid());
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column)
            characters += model.displayText(kelm::ModelIndex(row, column), kelm::ValueRole::DisplayText).length();
    }
    return characters;
}

void LedModelBuildAndReadCells(benchmark::State& state)
{
    LedSetup& setup = ledSetup();
    std::size_t characters = 0;
    for (auto _ : state) {
        const LEDModel model(setup.model);
        characters += readAllCells(model);
    }
    benchmark::DoNotOptimize(characters);
}
BENCHMARK(LedModelBuildAndReadCells)->Unit(benchmark::kMicrosecond);

// A condition with a state for each of 64 numbered LEDs, made once.
struct StatesCondition
{
    std::unique_ptr<DisplayLEDs> leds = DisplayDefinition::makeNumberedLeds(StateLeds);
    kelm::RCPtr<SetupItem> condition;

    StatesCondition()
    {
        SetupModel& model = *ledSetup().model;
        kelm::SetupUndoScope scope(model, kelm::String(L"states"));
        const kelm::RCPtr<SetupItem> throttle = model.addChannel(6, L"Throttle");
        const kelm::RCPtr<SetupItem> rule = model.setupItem()->childAt(TID_LED_GROUP, 0)->insertChild(TID_LED_RULE, -1);
        condition = addFirstCondition(*rule);
        for (std::uint16_t led = 0; led < StateLeds; ++led) {
            const kelm::RCPtr<SetupItem> made = condition->insertChild(TID_STATE, -1);
            made->insertValueT(VID_IDNUM, led);
            made->insertValueT(VID_FILL_COLOUR, static_cast<std::uint16_t>(led % 10));
            made->insertValueT(VID_FLASH_COLOUR, static_cast<std::uint16_t>((led + 3) % 10));
            made->insertValueT(VID_MILLISECS, static_cast<std::uint16_t>(led * 10));
            made->setReference(LEDStatesModel::ChannelReference, VID_NAME, *throttle);
        }
    }
};

void LedStatesReadCellsAndSwatches(benchmark::State& state)
{
    static StatesCondition fixture;
    const LEDStatesModel states(fixture.condition, *fixture.leds);
    std::size_t read = 0;
    for (auto _ : state) {
        read += readAllCells(states);
        for (int row = 0; row < states.rowCount(); ++row) {
            for (int column = 0; column < LEDStatesModel::ColumnCount; ++column)
                read += states.cellColour(kelm::ModelIndex(row, column)).second & 1u;
        }
    }
    benchmark::DoNotOptimize(read);
}
BENCHMARK(LedStatesReadCellsAndSwatches)->Unit(benchmark::kMicrosecond);

// One row's five properties under the LED rows' category, each over a value of its own.
kelm::RCPtr<kelm::PropertyModel> rowProperties(std::vector<std::shared_ptr<kelm::String>>& values)
{
    auto properties = kelm::makeRC<kelm::PropertyModel>();
    kelm::PropertyCategory* category = properties->category(L"led_properties", L"LED Properties");
    for (const wchar_t* key : {L"led", L"channel", L"colour", L"limit", L"flash_channel"}) {
        auto value = std::make_shared<kelm::String>(key);
        values.push_back(value);
        auto get = [value] { return *value; };
        auto set = [value](const kelm::String& text) { *value = text; };
        properties->addProperty(
            kelm::makeRC<kelm::TProperty<decltype(get), decltype(set), kelm::StringPropertyPolicy>>(
                kelm::PropertyAccessor<decltype(get), decltype(set)>(get, set),
                kelm::makePropertyDescription(key, key, {}), kelm::StringPropertyPolicy()),
            category);
    }
    return properties;
}

void PropertyMergerOverSixtyFourRows(benchmark::State& state)
{
    std::vector<std::shared_ptr<kelm::String>> values;
    std::vector<kelm::RCPtr<kelm::PropertyModel>> rows;
    for (int row = 0; row < 64; ++row)
        rows.push_back(rowProperties(values));
    for (auto _ : state) {
        PropertyMerger merger;
        for (const kelm::RCPtr<kelm::PropertyModel>& row : rows)
            merger.add(*row);
        kelm::PropertyModel merged;
        merger.fill(merged);
        benchmark::DoNotOptimize(merged.root().children.size());
    }
}
BENCHMARK(PropertyMergerOverSixtyFourRows)->Unit(benchmark::kMicrosecond);

} // namespace
