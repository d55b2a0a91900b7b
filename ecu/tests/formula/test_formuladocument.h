// A small definition for formulas to read: options, a parameter that positions the axes, a table
// and a map with constant breakpoints, in one calibration region; and a calibration that
// answers system constants from a map.
#pragma once

#include "formula/kelmcom_formulavm.h"
#include "model/kelmcom_option.h"

#include "calibration/test_calibrationdocument.h"

#include "data/kelm_numbervalue.h"
#include "xml/kelm_parserdiagnostics.h"

#include <cstdint>
#include <map>
#include <string>

namespace kelmcom::testing {

class ConstantsCalibration : public Calibration
{
public:
    using Calibration::Calibration;

    std::map<std::string, std::string> constants;

    const std::string* systemConstant(const std::string& key) override
    {
        const auto found = constants.find(key);
        return found == constants.end() ? nullptr : &found->second;
    }
};

// Table T: breakpoints 0, 10, 20, 30 on RPM holding 10, 20, 40, 80. Map M: X breakpoints 0, 1, 2
// on RPM, Y breakpoints 0, 100 on Load; element (x, y) holds 10 x + y + 1.
class FormulaDocument : public CalibrationDocument
{
public:
    FormulaDocument()
    {
        addRegion({.start = 0x1000, .size = 0x1000});
        rpm = &addParameter(L"RPM", {0x1000, 2, 0});
        load = &addParameter(L"Load", {0x1002, 2, 0});
        a = &addOption(L"A", {0x1010, 1, 0});
        b = &addOption(L"B", {0x1011, 1, 0});
        scaled = &addOption(L"Scaled", {0x1012, 1, 0});
        scaled->multiplier = 0.5;
        real = &addOption(L"F", {0x1014, 4, 0});
        real->setFlags(real->flags() | EcuObject::FlagFloating);
        table = &addTable(L"T", {0x1100, 1, 0}, 4);
        table->tableAxis().offset = 10.0;
        auto made = std::make_unique<Map>();
        made->setName(L"M");
        made->setRef({0x1200, 1, 0});
        made->setFlags(made->flags() | EcuObject::FlagInCalibration);
        made->xAxis().count = 3;
        made->yAxis().count = 2;
        made->yAxis().offset = 100.0;
        made->yAxis().breakpointIndex = 1;
        map = static_cast<Map*>(document->maps.append(std::move(made)));
        calibration = kelm::RefCountedGuardedPtr<ConstantsCalibration>(new ConstantsCalibration(document.get()));
        // Formulas read their objects through the definition's active calibration.
        document->setActiveCalibration(calibration.get());
        const int tableValues[] = {10, 20, 40, 80};
        for (int i = 0; i < 4; ++i)
            set(*table, tableValues[i], {i});
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 2; ++y)
                set(*map, 10 * x + y + 1, {x, y});
    }

    Option& addOption(const kelm::String& name, DataRef ref)
    {
        auto option = std::make_unique<Option>();
        option->setName(name);
        option->setRef(ref);
        option->setFlags(option->flags() | EcuObject::FlagInCalibration);
        return *static_cast<Option*>(document->options.append(std::move(option)));
    }

    // Writes a raw value of the object's type (a float for the floating option).
    void set(MetaObject& object, double raw, const ElementIndex& element = {})
    {
        const kelm::NumberValue value = &object == real
                                            ? kelm::NumberValue::fromFloat(static_cast<float>(raw))
                                            : kelm::NumberValue::fromInt64(static_cast<std::int64_t>(raw), object.rawType());
        object.writeRaw(calibration.get(), value, element);
    }

    Parameter* rpm;
    Parameter* load;
    Option* a;
    Option* b;
    Option* scaled;
    Option* real;
    Table* table;
    Map* map;
    kelm::RefCountedGuardedPtr<ConstantsCalibration> calibration;
};

struct Compiled
{
    bool ok = false;
    FormulaA2LVM::Holder program;
    kelm::parsers::ListReporter problems;
};

inline Compiled compileFormula(const std::string& text, ICalibration* calibration)
{
    Compiled out;
    out.ok = FormulaA2LVM::compile(out.program, text, calibration, &out.problems);
    return out;
}

} // namespace kelmcom::testing
