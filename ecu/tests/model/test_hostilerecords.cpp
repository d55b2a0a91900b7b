// Records of typed values, tables, maps, user scalars and log maps read from damaged bytes: valid records with bytes changed and random
// bytes, read as each record kind at the versions where its form changes. A read either works
// or fails with the archive's error; one that works, written and read again, writes the same
// bytes.
#include "archive/kelmcom_kynarchive.h"
#include "model/kelmcom_axis.h"
#include "model/kelmcom_category.h"
#include "model/kelmcom_comtype.h"
#include "model/kelmcom_datastream.h"
#include "model/kelmcom_enumeration.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_logmap.h"
#include "model/kelmcom_option.h"
#include "model/kelmcom_parameter.h"
#include "model/kelmcom_parametertable.h"
#include "model/kelmcom_table.h"
#include "model/kelmcom_userscalar.h"

#include "base/kelm_exception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

using kelmcom::KynArchive;

namespace {

using Bytes = std::vector<std::uint8_t>;
// V3.06, V3.12, V3.13, V3.15, V3.16, V3.18, V3.22, V3.23, V3.24, V3.28, V3.32, V3.34.
constexpr int Versions[] = {7, 13, 14, 16, 17, 19, 23, 24, 25, 29, 33, 35};

struct Kind
{
    const char* name;
    // Reads the bytes into a fresh object and writes it again; empty when the read failed.
    std::function<bool(const Bytes&, int, Bytes&)> readWrite;
    // A valid record to damage.
    std::function<Bytes(int)> sample;
};

// Three parameters for parameter tables to resolve against; one for every read, since a
// document is large.
kelmcom::Kyn& document()
{
    static const kelm::RefCountedGuardedPtr<kelmcom::Kyn> shared = [] {
        kelm::RefCountedGuardedPtr<kelmcom::Kyn> made(new kelmcom::Kyn);
        for (int i = 0; i < 3; ++i)
            made->parameters.append(std::make_unique<kelmcom::Parameter>());
        return made;
    }();
    return *shared;
}

template <class Object>
Kind kindOf(const char* name, std::function<void(Object&, KynArchive&)> transfer, std::function<void(Object&)> fill)
{
    auto write = [transfer](Object& object, int version) {
        KynArchive writer;
        writer.setVersion(version);
        transfer(object, writer);
        return writer.finish();
    };
    return {name,
            [transfer, write](const Bytes& bytes, int version, Bytes& out) {
                Object object;
                object.setDocument(&document());
                try {
                    KynArchive reader(bytes);
                    reader.setVersion(version);
                    transfer(object, reader);
                } catch (const kelm::Exception&) {
                    return false;
                }
                out = write(object, version);
                return true;
            },
            [fill, write](int version) {
                Object object;
                fill(object);
                return write(object, version);
            }};
}

void fillValue(kelmcom::ComType& value)
{
    value.setName(L"Idle");
    value.unitDescriptor.unit = L"rpm";
    value.setRef(kelmcom::DataRef{0x1234, 2, 0});
    value.multiplier = 0.5;
    value.setFormatText(L"#.#");
    value.table = new kelmcom::FunctionTable;
    value.table->entries = {{kelm::NumberValue(0, kelm::NumberValue::UInt8), kelm::NumberValue::fromDouble(0)},
                            {kelm::NumberValue(10, kelm::NumberValue::UInt8), kelm::NumberValue::fromDouble(100)}};
    value.table->rebuild();
    value.hasFunctionTable = true;
}

std::vector<Kind> kinds()
{
    using kelmcom::Axis;
    auto axis = [](Axis& a) {
        a.count = 5;
        a.flags = Axis::FlagsValid | Axis::StartFromObject;
        a.start = 1;
        a.offset = 2.5;
        a.breakpointIndex = 2;
    };
    auto names = [](kelmcom::Enumeration& e) {
        e.entries = {{kelm::NumberValue(1, kelm::NumberValue::UInt8), L"On"},
                     {kelm::NumberValue(2, kelm::NumberValue::UInt8), L"Off"}};
    };
    return {
        kindOf<Axis>("axis table form", [](Axis& a, KynArchive& k) { a.serializeTableForm(k); }, axis),
        kindOf<Axis>("axis map form", [](Axis& a, KynArchive& k) { a.serializeMapForm(k); }, axis),
        kindOf<Axis>("axis", [](Axis& a, KynArchive& k) { a.serializeKyn(k); }, axis),
        kindOf<kelmcom::Enumeration>(
            "legacy enumeration",
            [](kelmcom::Enumeration& e, KynArchive& k) { k.isReading() ? e.read(k) : e.write(k); }, names),
        kindOf<kelmcom::Enumeration>("enumeration", [](kelmcom::Enumeration& e, KynArchive& k) { e.serialize(k); },
                                     names),
        kindOf<kelmcom::ComType>("value", [](kelmcom::ComType& c, KynArchive& k) { c.serialize(k); }, fillValue),
        kindOf<kelmcom::Parameter>("parameter", [](kelmcom::Parameter& p, KynArchive& k) { p.serialize(k); },
                                   [](kelmcom::Parameter& p) { fillValue(p); }),
        kindOf<kelmcom::Option>("option", [](kelmcom::Option& o, KynArchive& k) { o.serialize(k); },
                                [](kelmcom::Option& o) { fillValue(o); }),
        kindOf<kelmcom::DataStream>("data stream", [](kelmcom::DataStream& d, KynArchive& k) { d.serialize(k); },
                                    [](kelmcom::DataStream& d) { fillValue(d); }),
        kindOf<kelmcom::Category>("category", [](kelmcom::Category& c, KynArchive& k) { c.serialize(k); },
                                  [](kelmcom::Category& c) {
                                      c.setName(L"Fuel");
                                      c.parent = 1;
                                  }),
        kindOf<kelmcom::ParameterTable>(
            "parameter table", [](kelmcom::ParameterTable& t, KynArchive& k) { t.serialize(k); },
            [](kelmcom::ParameterTable& t) {
                t.setName(L"Inputs");
                const std::int16_t indices[] = {0, 2, -1};
                t.setParameters(3, indices);
            }),
        kindOf<kelmcom::Table>("table", [](kelmcom::Table& t, KynArchive& k) { t.serialize(k); },
                               [axis](kelmcom::Table& t) {
                                   fillValue(t);
                                   axis(t.tableAxis());
                                   t.setAxisUserScalar(1);
                               }),
        kindOf<kelmcom::Table>("table full axis", [](kelmcom::Table& t, KynArchive& k) { t.serializeKyn(k); },
                               [axis](kelmcom::Table& t) {
                                   fillValue(t);
                                   axis(t.tableAxis());
                               }),
        kindOf<kelmcom::Map>("map", [](kelmcom::Map& m, KynArchive& k) { m.serialize(k); },
                             [axis](kelmcom::Map& m) {
                                 fillValue(m);
                                 axis(m.xAxis());
                                 axis(m.yAxis());
                                 m.setMapCode(7);
                                 m.setAxisUserScalar(1, 2);
                             }),
        kindOf<kelmcom::Map>("map full axes", [](kelmcom::Map& m, KynArchive& k) { m.serializeKyn(k); },
                             [axis](kelmcom::Map& m) {
                                 fillValue(m);
                                 axis(m.xAxis());
                                 axis(m.yAxis());
                             }),
        kindOf<kelmcom::UserScalar>("user scalar", [](kelmcom::UserScalar& u, KynArchive& k) { u.serialize(k); },
                                    [](kelmcom::UserScalar& u) {
                                        u.setName(L"Lambda");
                                        u.setGain(kelm::NumberValue::fromDouble(0.25));
                                        u.setOffset(kelm::NumberValue::fromDouble(-1));
                                        u.setGainOption(1);
                                        u.setFormatText(L"#.##");
                                        kelm::RCPtr<kelmcom::FunctionTable> held(new kelmcom::FunctionTable);
                                        held->entries = {{kelm::NumberValue(0, kelm::NumberValue::UInt8),
                                                          kelm::NumberValue::fromDouble(0)},
                                                         {kelm::NumberValue(9, kelm::NumberValue::UInt8),
                                                          kelm::NumberValue::fromDouble(3)}};
                                        held->rebuild();
                                        u.setFunctionTable(held);
                                    }),
        kindOf<kelmcom::LogMap>("log map", [](kelmcom::LogMap& m, KynArchive& k) { m.serializeKyn(k); },
                                [](kelmcom::LogMap& m) {
                                    m.setName(L"Learn");
                                    m.setLogParameter(1);
                                    m.setSecondary(2);
                                    m.setSecondaryWindow(-1, 4.5);
                                    m.setFilterType(1);
                                }),
    };
}

} // namespace

TEST(HostileRecords, DamagedRecordsReadOrFailWithTheArchiveError)
{
    std::mt19937 random(1234);
    for (const Kind& kind : kinds()) {
        for (int version : Versions) {
            Bytes sample;
            try {
                sample = kind.sample(version);
            } catch (const kelm::Exception&) {
                continue;   // a form this version does not write
            }
            for (int round = 0; round < 300; ++round) {
                Bytes bytes = sample;
                if (round % 3 == 2) {
                    bytes.resize(random() % 200);
                    for (auto& b : bytes)
                        b = static_cast<std::uint8_t>(random());
                } else if (!bytes.empty()) {
                    for (int changes = 1 + static_cast<int>(random() % 4); changes > 0; --changes) {
                        const std::uint8_t value = round % 3 == 0 ? 0xFF : static_cast<std::uint8_t>(random());
                        bytes[random() % bytes.size()] = value;
                    }
                    if (random() % 4 == 0)
                        bytes.resize(random() % bytes.size());
                }
                SCOPED_TRACE(testing::Message() << kind.name << " at " << version << ", round " << round);
                Bytes once;
                bool read = false;
                try {
                    read = kind.readWrite(bytes, version, once);
                } catch (const std::exception& e) {
                    ADD_FAILURE() << "not the archive's error: " << e.what();
                    continue;
                }
                if (!read)
                    continue;
                Bytes twice;
                ASSERT_TRUE(kind.readWrite(once, version, twice));
                EXPECT_EQ(twice, once);
            }
        }
    }
}
