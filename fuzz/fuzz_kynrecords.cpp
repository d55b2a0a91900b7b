// KYN records of typed values: arbitrary bytes read as an axis (table, map and full form), an
// enumeration (legacy and current form), a typed value, parameter, option, category, data
// stream, parameter table (in a fresh document with parameters to resolve against), table or
// map (both record forms), user scalar, log map or a function table, at a version the input chooses.
// Oracle: a record that reads, written at the same version and read again, writes the same
// bytes (function tables, which sort on reading: the same entries).
#include "fuzz_support.h"

#include "archive/kelmcom_kynarchive.h"
#include "model/kelmcom_axis.h"
#include "model/kelmcom_category.h"
#include "model/kelmcom_datastream.h"
#include "model/kelmcom_comtype.h"
#include "model/kelmcom_enumeration.h"
#include "model/kelmcom_functiontable.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_logmap.h"
#include "model/kelmcom_option.h"
#include "model/kelmcom_parameter.h"
#include "model/kelmcom_parametertable.h"
#include "model/kelmcom_table.h"
#include "model/kelmcom_userscalar.h"

#include "base/kelm_exception.h"

#include <algorithm>
#include <functional>
#include <tuple>
#include <string>
#include <vector>

using kelmcom::KynArchive;

namespace {

template <class Object>
std::vector<std::uint8_t> writtenAt(Object& object, int version, const std::function<void(Object&, KynArchive&)>& write)
{
    KynArchive writer;
    writer.setVersion(version);
    write(object, writer);
    return writer.finish();
}

// Reads the input; when it reads, writes it, reads that and writes again: both writes agree.
template <class Object>
void roundTrip(const std::vector<std::uint8_t>& bytes, int version, const std::function<void(Object&, KynArchive&)>& read,
               const std::function<void(Object&, KynArchive&)>& write)
{
    Object first;
    try {
        KynArchive reader(bytes);
        reader.setVersion(version);
        read(first, reader);
    } catch (const kelm::Exception&) {
        return;
    }
    const std::vector<std::uint8_t> once = writtenAt<Object>(first, version, write);
    Object second;
    KynArchive reader(once);
    reader.setVersion(version);
    read(second, reader);
    FUZZ_CHECK(reader.position() == once.size(), "version " + std::to_string(version));
    FUZZ_CHECK(writtenAt<Object>(second, version, write) == once, "version " + std::to_string(version));
}

// A parameter table read into a fresh document of four parameters; written at the same
// version and read into a second document it writes the same bytes and resolves alike.
void parameterTableRoundTrip(const std::vector<std::uint8_t>& bytes, int version)
{
    auto documentWithParameters = [] {
        kelm::RefCountedGuardedPtr<kelmcom::Kyn> document(new kelmcom::Kyn);
        for (int i = 0; i < 4; ++i)
            document->parameters.append(std::make_unique<kelmcom::Parameter>());
        return document;
    };
    auto read = [](kelmcom::Kyn& document, const std::vector<std::uint8_t>& from, int at) {
        auto* table = static_cast<kelmcom::ParameterTable*>(
            document.parameterTables.append(std::make_unique<kelmcom::ParameterTable>()));
        KynArchive reader(from);
        reader.setVersion(at);
        table->serialize(reader);
        FUZZ_CHECK(table->axis().count == table->parameterIndices().size(), "axis count");
        return std::pair{table, reader.position()};
    };
    auto first = documentWithParameters();
    kelmcom::ParameterTable* table = nullptr;
    try {
        table = read(*first, bytes, version).first;
    } catch (const kelm::Exception&) {
        return;
    }
    const auto write = [](kelmcom::ParameterTable& t, KynArchive& k) { t.serialize(k); };
    const std::vector<std::uint8_t> once = writtenAt<kelmcom::ParameterTable>(*table, version, write);
    auto second = documentWithParameters();
    const auto [again, position] = read(*second, once, version);
    FUZZ_CHECK(position == once.size(), "version " + std::to_string(version));
    FUZZ_CHECK(writtenAt<kelmcom::ParameterTable>(*again, version, write) == once, "version " + std::to_string(version));
    for (std::size_t i = 0; i < table->parameters().size(); ++i)
        FUZZ_CHECK((table->parameters()[i] == nullptr) == (again->parameters()[i] == nullptr), "resolution");
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        {0, 13, 16, 0, 2, 0, 0, 0, 0xC0, 0x3F, 0, 0, 0x80, 0x3E, 3, 0},
        {2, 35, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0},
        {3, 13, 2, 0, 1, 0, 2, 0, 'O', 'n', 0x70, 0x11, 1, 0, 'X'},
        {5, 35, 2, 0, 1, 0, 1, 0, 0x0A, 0x48, 0, 0, 0, 0, 0, 0, 0x59, 0x40, 1, 0, 0, 0x48, 0, 0, 0, 0, 0, 0, 0, 0},
        // A parameter table at V3.13: 64-byte name, start and offset, count 2, index, (1, -1).
        [] {
            fuzz::Bytes seed{11, 14, 'P', 'T'};
            seed.resize(2 + 64 + 16, 0);
            for (std::uint8_t b : {2, 0, 5, 0, 1, 0, 0xFF, 0xFF})
                seed.push_back(b);
            return seed;
        }(),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const std::uint8_t kind = input.byte();
    // Indices 7 to 35: the versions from V3.06 on (V3.14, index 15, does not exist).
    int version = 7 + static_cast<int>(input.byte() % 29);
    if (version == 15)
        version = 16;
    const auto rest = input.rest();
    const std::vector<std::uint8_t> bytes(rest.begin(), rest.end());

    using kelmcom::Axis;
    using kelmcom::Enumeration;
    using kelmcom::FunctionTable;
    switch (kind % 18) {
    case 0: {
        auto form = [](Axis& a, KynArchive& k) { a.serializeTableForm(k); };
        roundTrip<Axis>(bytes, version, form, form);
        break;
    }
    case 1: {
        auto form = [](Axis& a, KynArchive& k) { a.serializeMapForm(k); };
        roundTrip<Axis>(bytes, version, form, form);
        break;
    }
    case 2: {
        auto form = [](Axis& a, KynArchive& k) { a.serializeKyn(k); };
        roundTrip<Axis>(bytes, version, form, form);
        break;
    }
    case 3:
        roundTrip<Enumeration>(
            bytes, version, [](Enumeration& e, KynArchive& k) { e.read(k); },
            [](Enumeration& e, KynArchive& k) { e.write(k); });
        break;
    case 4: {
        auto form = [](Enumeration& e, KynArchive& k) { e.serialize(k); };
        roundTrip<Enumeration>(bytes, version, form, form);
        break;
    }
    case 6: {
        auto form = [](kelmcom::ComType& c, KynArchive& k) { c.serialize(k); };
        roundTrip<kelmcom::ComType>(bytes, version, form, form);
        break;
    }
    case 7: {
        auto form = [](kelmcom::Parameter& p, KynArchive& k) { p.serialize(k); };
        roundTrip<kelmcom::Parameter>(bytes, version, form, form);
        break;
    }
    case 8: {
        auto form = [](kelmcom::Option& o, KynArchive& k) { o.serialize(k); };
        roundTrip<kelmcom::Option>(bytes, version, form, form);
        break;
    }
    case 9: {
        auto form = [](kelmcom::Category& c, KynArchive& k) { c.serialize(k); };
        roundTrip<kelmcom::Category>(bytes, version, form, form);
        break;
    }
    case 10: {
        auto form = [](kelmcom::DataStream& d, KynArchive& k) { d.serialize(k); };
        roundTrip<kelmcom::DataStream>(bytes, version, form, form);
        break;
    }
    case 11:
        parameterTableRoundTrip(bytes, version);
        break;
    case 12: {
        auto form = [](kelmcom::Table& t, KynArchive& k) { t.serialize(k); };
        roundTrip<kelmcom::Table>(bytes, version, form, form);
        break;
    }
    case 13: {
        auto form = [](kelmcom::Table& t, KynArchive& k) { t.serializeKyn(k); };
        roundTrip<kelmcom::Table>(bytes, version, form, form);
        break;
    }
    case 14: {
        auto form = [](kelmcom::Map& m, KynArchive& k) { m.serialize(k); };
        roundTrip<kelmcom::Map>(bytes, version, form, form);
        break;
    }
    case 15: {
        auto form = [](kelmcom::Map& m, KynArchive& k) { m.serializeKyn(k); };
        roundTrip<kelmcom::Map>(bytes, version, form, form);
        break;
    }
    case 16: {
        auto form = [](kelmcom::UserScalar& u, KynArchive& k) { u.serialize(k); };
        roundTrip<kelmcom::UserScalar>(bytes, version, form, form);
        break;
    }
    case 17: {
        auto form = [](kelmcom::LogMap& l, KynArchive& k) { l.serializeKyn(k); };
        roundTrip<kelmcom::LogMap>(bytes, version, form, form);
        break;
    }
    default: {
        FunctionTable first;
        try {
            KynArchive reader(bytes);
            first.transferKyn(reader);
        } catch (const kelm::Exception&) {
            return 0;
        }
        KynArchive writer;
        first.transferKyn(writer);
        const std::vector<std::uint8_t> once = writer.finish();
        KynArchive reader(once);
        FunctionTable second;
        second.transferKyn(reader);
        FUZZ_CHECK(second.entries.size() == first.entries.size(), "function table");
        FUZZ_CHECK(second.interpolate == first.interpolate && second.isSigned == first.isSigned, "function table");
        // The same entries, whatever order the sort left equal raws in.
        auto key = [](const FunctionTable::Entry& e) {
            return std::tuple(e.raw.type(), e.raw.payload(), e.real.type(), e.real.payload());
        };
        std::vector<decltype(key(first.entries[0]))> a, b;
        for (const auto& e : first.entries)
            a.push_back(key(e));
        for (const auto& e : second.entries)
            b.push_back(key(e));
        const bool sameOrder = a == b;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        FUZZ_CHECK(a == b, "function table entries");
        // Numbers of every kind but the packed codes are strictly ordered, so re-sorting a
        // sorted table changes nothing: the order and the bounds survive the round trip.
        const bool codeRaw = std::any_of(first.entries.begin(), first.entries.end(), [](const auto& e) {
            return kelm::NumberValue::isCodeType(e.raw.type());
        });
        if (!codeRaw) {
            FUZZ_CHECK(sameOrder, "function table order");
            const auto same = [](const kelm::NumberValue& x, const kelm::NumberValue& y) {
                return x.type() == y.type() && x.payload() == y.payload();
            };
            FUZZ_CHECK(same(first.lowRaw, second.lowRaw) && same(first.highRaw, second.highRaw), "raw bounds");
            FUZZ_CHECK(same(first.lowReal, second.lowReal) && same(first.highReal, second.highReal), "real bounds");
        }
        break;
    }
    }
    return 0;
}
