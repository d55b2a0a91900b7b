// A small definition to make calibrations of: regions placed by hand and ECU objects that keep
// their data in the calibration.
#pragma once

#include "calibration/kelmcom_calibration.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_parameter.h"
#include "model/kelmcom_region.h"
#include "model/kelmcom_table.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"

#include <cstdint>
#include <memory>

namespace kelmcom::testing {

struct RegionSpec
{
    std::uint32_t start = 0;
    std::uint32_t size = 0;
    std::uint8_t kind = 0;
    std::uint32_t checksumType = Region::NoChecksum;
    // Width of the last element, the checksum for a checksummed region.
    std::uint32_t endSize = 1;
    std::uint32_t endianMode = 0;
    bool present = true;
    std::uint16_t extension = 0;
};

class CalibrationDocument
{
public:
    kelm::RefCountedGuardedPtr<Kyn> document{new Kyn};

    Region& addRegion(const RegionSpec& spec)
    {
        auto region = std::make_unique<Region>();
        region->start = DataRef{spec.start, 1, spec.extension};
        region->size = spec.size;
        region->end = DataRef{spec.start + spec.size - spec.endSize, spec.endSize, spec.extension};
        region->regionKind = spec.kind;
        region->checksumType = spec.checksumType;
        region->endianMode = spec.endianMode;
        region->present = spec.present;
        return *static_cast<Region*>(document->regions.append(std::move(region)));
    }

    Parameter& addParameter(const kelm::String& name, DataRef ref)
    {
        auto parameter = std::make_unique<Parameter>();
        parameter->setName(name);
        parameter->setRef(ref);
        parameter->setFlags(parameter->flags() | EcuObject::FlagInCalibration);
        return *static_cast<Parameter*>(document->parameters.append(std::move(parameter)));
    }

    // A table of count elements of ref.size bytes each from ref.address.
    Table& addTable(const kelm::String& name, DataRef ref, std::uint32_t count)
    {
        auto table = std::make_unique<Table>();
        table->setName(name);
        table->setRef(ref);
        table->setFlags(table->flags() | EcuObject::FlagInCalibration);
        static_cast<Axis*>(table->axis(0))->count = count;
        return *static_cast<Table*>(document->tables.append(std::move(table)));
    }

    kelm::RefCountedGuardedPtr<Calibration> calibrate()
    {
        return kelm::RefCountedGuardedPtr<Calibration>(new Calibration(document.get()));
    }
};

} // namespace kelmcom::testing
