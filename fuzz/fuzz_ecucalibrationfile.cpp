// Calibration files from any bytes, loaded for a fixed definition: regions with and without a
// checksum, log maps with and without a target map, options and a carried EDX file. Bytes end
// in a calibration or in one of the calibration exceptions. A calibration that loads, saved
// to a buffer and loaded again, has the same images and states, log-map data, notes, output
// names, settings and extension files.
#include "fuzz_support.h"

#include "calibration/kelmcom_calibration.h"
#include "identity/kelmcom_ecuidentity.h"
#include "model/kelmcom_logmap.h"
#include "model/kelmcom_option.h"
#include "model/kelmcom_parameter.h"
#include "model/kelmcom_table.h"

#include "calibration/test_calibrationdocument.h"

#include "base/kelm_exception.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using kelmcom::Calibration;
using kelmcom::DataRef;
using kelmcom::LogMap;
using kelmcom::Region;

namespace {

// Both the seeds and each fuzz run build their own copy, so a saved seed meets the same regions,
// names and sizes it was made for, and nothing set during one input carries over to the next.
struct Definition : kelmcom::testing::CalibrationDocument
{
    Definition()
    {
        document->ecuName = L"ECU1";
        document->ecuVersion = L"V1";
        document->identity = kelmcom::EcuIdentity::fromNameAndVersion(L"ECU1", L"V1");
        addRegion({.start = 0x1000, .size = 0x100}).setName(L"Cal");
        // Sum starts where Cal ends: 0x1000 + 0x100 = 0x1100. It is the one region given a
        // checksum type, with an end size of 2; Far is the one with an extension number.
        addRegion({.start = 0x1100, .size = 0x40, .checksumType = Region::Additive, .endSize = 2}).setName(L"Sum");
        addRegion({.start = 0x2000, .size = 0x10, .extension = 1}).setName(L"Far");
        // Two parameters at one address inside Cal but of different sizes: Lambda takes 1 byte,
        // Wide takes 4, chosen by the first letter. A new name starting with L would also get 1
        // byte.
        for (const wchar_t* name : {L"Lambda", L"Wide"})
            addParameter(name, DataRef{0x1010, name[0] == L'L' ? 1u : 4u, 0});
        auto option = std::make_unique<kelmcom::Option>();
        option->setName(L"PWM1");
        option->setRef(DataRef{0x1020, 1, 0});
        // The flag is added to those the option already has, so its defaults stay.
        option->setFlags(option->flags() | kelmcom::EcuObject::FlagInCalibration);
        document->options.append(std::move(option));
        for (const wchar_t* name : {L"Base", L"Wanted"}) {
            auto map = std::make_unique<kelmcom::Map>();
            map->setName(name);
            // Maps are 3 by 2, so cell indexes run from 0 to 2 in x and 0 to 1 in y.
            map->xAxis().count = 3;
            map->yAxis().count = 2;
            document->maps.append(std::move(map));
        }
        for (int i = 0; i < 2; ++i) {
            auto logMap = std::make_unique<LogMap>();
            logMap->setName(i == 0 ? L"Plain" : L"Mapped");
            logMap->setMapBase(0);
            logMap->setLogParameter(i);
            // Only Mapped names a target map, and the text has to match the name of the second map
            // appended above. Plain covers the case without one.
            if (i == 1)
                logMap->setProperty(L"target_map", L"Wanted");
            document->logMaps.append(std::move(logMap));
        }
    }
    // This body runs before the base class is destroyed, so the document still exists when it lets
    // go of its active calibration.
    ~Definition() { document->setActiveCalibration(nullptr); }
};

// The do/while makes the macro one statement, so it can be the whole body of an unbraced loop or
// if. The detail is evaluated only on failure, so building its text costs nothing on passing runs.
#define CHECK(condition, detail)                                                                                       \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            fuzz::fail(__FILE__, __LINE__, #condition, detail);                                                        \
    } while (false)

// Both calibrations must belong to the document in d: its log-map pointers are the keys looked up
// in each of them.
void checkSame(Calibration& first, Calibration& second, Definition& d)
{
    CHECK(first.regionData() == second.regionData(), "region images differ");
    CHECK(first.regionStates() == second.regionStates(), "region states differ");
    for (const auto& item : d.document->logMaps) {
        LogMap* logMap = item->asLogMap();
        const auto a = first.logMapRecords().find(logMap);
        const auto b = second.logMapRecords().find(logMap);
        // The record must be present in both or in neither. After this, testing a alone is enough
        // to know that b can be dereferenced too.
        CHECK((a == first.logMapRecords().end()) == (b == second.logMapRecords().end()), "log-map record missing");
        if (a == first.logMapRecords().end())
            continue;
        // Has to come before the byte comparison, which takes its length from a and would read
        // past the end of a shorter b.
        CHECK(a->second.cells.size() == b->second.cells.size(), "cell counts differ");
        // Cells compare by their bytes: a stored NaN stays the same NaN.
        CHECK(std::memcmp(a->second.cells.data(), b->second.cells.data(),
                          a->second.cells.size() * sizeof(Calibration::LogMapCellData)) == 0,
              "cells differ");
        CHECK(a->second.cellStates == b->second.cellStates, "cell states differ");
        CHECK(a->second.targets == b->second.targets, "targets differ");
        CHECK(a->second.modCounters == b->second.modCounters, "counters differ");
    }
    CHECK(first.notes() == second.notes(), first.notes().toUtf8() + " / " + second.notes().toUtf8());
    // Equal counts make each index of the loop valid in both calibrations; the extension files
    // below follow the same order.
    CHECK(first.outputNameCount() == second.outputNameCount(), "output name counts differ");
    for (int i = 0; i < first.outputNameCount(); ++i)
        CHECK(first.outputAt(i) == second.outputAt(i), "output names differ");
    CHECK(first.settings() == second.settings(), "settings differ");
    CHECK(first.extensionFiles().size() == second.extensionFiles().size(), "extension file counts differ");
    for (std::size_t i = 0; i < first.extensionFiles().size(); ++i) {
        // The entries are dereferenced so that contents are compared, not pointers.
        const auto& a = *first.extensionFiles()[i];
        const auto& b = *second.extensionFiles()[i];
        CHECK(a.data == b.data && a.fileName == b.fileName && a.digest == b.digest, "extension files differ");
    }
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    Definition d;
    std::vector<fuzz::Bytes> out;
    kelm::RefCountedGuardedPtr<Calibration> calibration(new Calibration(d.document.get()));
    // The first seed is the calibration as constructed, with nothing written to it.
    out.emplace_back();
    calibration->saveToBuffer(out.back(), nullptr);
    // Writes 52 single bytes, from offset 0 to 255, the last byte of Cal. As 5 and 32 share no
    // factor, i % 32 takes each value from 0 to 31 at least once.
    for (std::uint32_t i = 0; i < 0x100; i += 5) {
        const std::uint8_t byte = static_cast<std::uint8_t>(i);
        calibration->writeBytes(DataRef{0x1000 + i, 1, 0}, &byte, static_cast<std::uint8_t>(i % 32));
    }
    LogMap* plain = d.document->logMapAt(0);
    // The cells (1,1), (2,0) and (0,1) used here all lie within the 3 by 2 maps.
    calibration->setLogMapCell(plain, 1, 1, 2.5f, 0.5f, 3);
    calibration->setLogMapTarget(plain, 2, 0, kelm::NumberValue(7, kelm::NumberValue::Int16));
    calibration->setLogMapModCell(plain, 0, 1, 9);
    calibration->setNotes(L"notes");
    calibration->setOutputName(L"Out1", L"Fan");
    calibration->setValue(L"key", kelm::Variant(kelm::String(L"value")));
    calibration->setUserScalarText(L"scalars");
    // PWM1 in this text is the option the definition adds; renaming it there means renaming it
    // here.
    calibration->setExtensionFiles({std::make_shared<kelmcom::ExtensionFileSource>(
        R"({pwm_options: ["PWM1"], system_constants: {id: "k", value: "1"},
            functions: {id: "f", enable_if: {expr: "PWM1 == 0"}, options: ["PWM1"]}})",
        L"x.edx", "digest")});
    // Runs after the files are set and before the save, so the second seed holds the state it
    // leaves.
    calibration->rebuildExtension();
    out.emplace_back();
    calibration->saveToBuffer(out.back(), nullptr);
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Declared first and so destroyed last: both calibrations release their references before the
    // document goes.
    Definition d;
    kelm::RefCountedGuardedPtr<Calibration> first;
    std::vector<kelm::String> messages;
    try {
        // Only kelm exceptions count as a refusal of the input. Another type would leave this
        // function uncaught and end the run as a crash.
        first = Calibration::checkIdentity(data, size, d.document.get(), &messages);
    } catch (const kelm::Exception&) {
        return 0;
    }
    CHECK(first.get() != nullptr, "no calibration");
    std::vector<std::uint8_t> bytes;
    // Whatever the loader accepted must also save; another status fails the run and is printed as
    // its number.
    const int status = first->saveToBuffer(bytes, &messages);
    CHECK(status == Calibration::SaveOk, std::to_string(status));
    kelm::RefCountedGuardedPtr<Calibration> second;
    try {
        second = Calibration::checkIdentity(bytes.data(), bytes.size(), d.document.get(), &messages);
    } catch (const kelm::Exception& e) {
        // The same exception that was acceptable for raw input is a failure here, because these
        // bytes come from the calibration's own save.
        fuzz::fail(__FILE__, __LINE__, "saved calibration loads", e.what());
    }
    checkSame(*first, *second, d);
    return 0;
}
