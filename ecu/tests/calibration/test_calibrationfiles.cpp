// Calibration files: saving and loading back, the address and position forms of region data,
// log-map items, the older layout, and every refusal of bytes that are no usable file.
#include "calibration/kelmcom_calibration.h"

#include "identity/kelmcom_ecuidentity.h"
#include "model/kelmcom_logmap.h"
#include "model/kelmcom_parameter.h"
#include "model/kelmcom_table.h"

#include "calibration/test_calibrationdocument.h"

#include "base/kelm_exception.h"
#include "data/kelm_variant.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_session.h"

#include <obsidia5/obsidia5.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using kelmcom::BadCalibration;
using kelmcom::Calibration;
using kelmcom::CalibrationException;
using kelmcom::DataRef;
using kelmcom::ExtensionFileSource;
using kelmcom::IncorrectCalibration;
using kelmcom::LogMap;
using kelmcom::Map;
using kelmcom::testing::RegionSpec;
using Bytes = std::vector<std::uint8_t>;
using Messages = std::vector<kelm::String>;

namespace {

// Two regions at 0x1000 and 0x1100 of 0x100 bytes, a map of 3 x 2 with a log map on it.
struct FileDocument : kelmcom::testing::CalibrationDocument
{
    // The version goes into both the version text and the identity, so two documents built with
    // different versions disagree on their identity while regions, map and log map stay alike. The
    // name and default version are the ones HandFile writes by default, which lets hand-made files
    // get past the identity check.
    FileDocument(const char* version = "V1")
    {
        document->ecuName = L"ECU1";
        document->ecuVersion = kelm::String(version);
        document->identity = kelmcom::EcuIdentity::fromNameAndVersion(L"ECU1", kelm::String(version));
        addRegion({.start = 0x1000, .size = 0x100}).setName(L"Cal");
        addRegion({.start = 0x1100, .size = 0x100}).setName(L"Data");
        // Appended before Lambda, so Speed has index 0 and Lambda index 1. The log map below
        // refers to its parameter by that index; another parameter added ahead of Lambda would
        // shift it.
        addParameter(L"Speed", DataRef{0x1004, 2, 0});
        auto map = std::make_unique<Map>();
        map->setName(L"Base");
        // 3 x 2 gives the log map six cells. The tests on cell sizes depend on this number.
        map->xAxis().count = 3;
        map->yAxis().count = 2;
        document->maps.append(std::move(map));
        logMapValue = &addParameter(L"Lambda", DataRef{0x1010, 2, 0});
        auto logMap = std::make_unique<LogMap>();
        logMap->setName(L"Learn");
        // Index into the definition's maps: Base is the only one, hence 0.
        logMap->setMapBase(0);
        logMap->setLogParameter(1);
        learn = static_cast<LogMap*>(document->logMaps.append(std::move(logMap)));
    }

    // Both pointers are borrowed. The document's lists own the objects, so they are usable only
    // while the document keeps them.
    kelmcom::Parameter* logMapValue = nullptr;
    LogMap* learn = nullptr;
};

// Turns the exception text into a kelm::String, so that messages with any characters can be
// compared with wide literals.
kelm::String what(const std::exception& e)
{
    return kelm::String::fromUtf8(e.what());
}

// A calibration with something in every part of the file.
void fill(Calibration& calibration, LogMap& learn)
{
    // Steps of 7 touch 37 offsets, 0 to 252, and leave the bytes between them as they were. The
    // value wraps at 256: offset 7 gives 22, offset 252 gives 757 - 512 = 245. States in the first
    // region vary with the offset (35 gives 4), while the second region uses 2 throughout, so
    // swapped regions or states would show up in a comparison.
    for (std::uint32_t i = 0; i < 0x100; i += 7) {
        const std::uint8_t byte = static_cast<std::uint8_t>(i * 3 + 1);
        calibration.writeBytes(DataRef{0x1000 + i, 1, 0}, &byte, static_cast<std::uint8_t>(i % 31));
        calibration.writeBytes(DataRef{0x1100 + i, 1, 0}, &byte, 2);
    }
    // Column 2, row 1 is the last cell of the 3 x 2 map and the next call sets the first one, so
    // both ends of the cell array are covered.
    calibration.setLogMapCell(&learn, 2, 1, 1.5f, 0.25f, 3);
    calibration.setLogMapCell(&learn, 0, 0, -4.0f, 1.0f, 7);
    calibration.setLogMapTarget(&learn, 1, 1, kelm::NumberValue(0x1234, kelm::NumberValue::UInt16));
    calibration.setLogMapModCell(&learn, 1, 0, 42);
    calibration.setNotes(L"Tuned \u00e9t\u00e9");
    calibration.setOutputName(L"Out1", L"Fan");
    calibration.setOutputName(L"Out2", L"Pump");
    calibration.setValue(L"zeta", kelm::Variant(3));
    calibration.setValue(L"alpha", kelm::Variant(kelm::String(L"text")));
    calibration.setUserScalarText(L"scalars");
    calibration.setExtensionFiles(
        {std::make_shared<ExtensionFileSource>(R"({system_constants: {id: "k", value: "1"}})", L"extra.edx", "d1")});
    // Has to follow setExtensionFiles, as the extension is rebuilt from the files just handed
    // over.
    calibration.rebuildExtension();
}

// Uses EXPECT because ASSERT needs a function returning void. A failed save is therefore recorded,
// but the caller still gets whatever is in the buffer.
Bytes saved(Calibration& calibration)
{
    Bytes bytes;
    EXPECT_EQ(calibration.saveToBuffer(bytes, nullptr), Calibration::SaveOk);
    return bytes;
}

// checkIdentity does the whole load, not just the check. Refusals leave as exceptions, which the
// tests catch by type, while lesser problems are appended to messages when the caller passes a
// list.
kelm::RefCountedGuardedPtr<Calibration> load(const Bytes& bytes, kelmcom::Kyn* definition, Messages* messages = nullptr)
{
    return Calibration::checkIdentity(bytes.data(), bytes.size(), definition, messages);
}

// Items written by hand through the engine.
struct HandFile
{
    // Writes only the identity item. A test adds just the items it is about, and everything else
    // is absent from the file.
    HandFile(const char* name = "ECU1", const char* version = "V1")
    {
        root = OB5_getRoot(session.handle());
        OB5_Item identity = Obsidia5::appendItem(root, TID_ROOT);
        OB5_setUtf8(identity, VID_LONG_VARSTR,
                    kelmcom::EcuIdentity::fromNameAndVersion(kelm::String(name), kelm::String(version)).toText().c_str());
    }

    // A null address leaves the address value out, which makes the item position form; otherwise
    // it is address form. The claimed size is stored separately from the bytes, so a test can make
    // the two disagree.
    OB5_Item region(const wchar_t* name, const std::uint32_t* address, const Bytes& data, std::uint32_t claimed)
    {
        OB5_Item item = Obsidia5::appendItem(root, TID_REGION);
        OB5_setUtf16(item, VID_NAME, name);
        if (address)
            OB5_setValue(item, VID_ADDRESS_32, address, 4);
        // With no bytes the region gets no data item at all, rather than an empty one. The void()
        // is there because both arms of the conditional must have the same type.
        data.empty() ? void() : setData(Obsidia5::appendItem(item, TID_DATA), data, claimed);
        return item;
    }

    // Also used for state, log map and notes items, which share this layout of bytes plus a 4-byte
    // size.
    static void setData(OB5_Item item, const Bytes& data, std::uint32_t claimed)
    {
        OB5_setValue(item, VID_DATA, data.data(), data.size());
        OB5_setValue(item, VID_DATA_SIZE, &claimed, 4);
    }

    Bytes bytes()
    {
        // Saving takes two passes: the engine first reports the size for a memory target, then
        // writes into a buffer of that size. The pointer is taken after the buffer is allocated,
        // and the buffer must not be resized before the save.
        OB5_Location target{};
        target.kind = OB5_LOCATION_MEMORY;
        Bytes out(OB5_saveSize(session.handle(), &target));
        target.size = out.size();
        target.pointer = out.data();
        EXPECT_EQ(session.save(target), 0);
        return out;
    }

    // Owns the items; root and the items returned by region() are handles into this session and
    // must not be used after it is gone.
    Obsidia5::Session session;
    OB5_Item root = nullptr;
};

TEST(CalibrationFiles, SavedAndLoadedOnTheSameDefinitionEverythingComesBack)
{
    FileDocument d;
    auto source = d.calibrate();
    fill(*source, *d.learn);
    Messages saveMessages;
    Bytes bytes;
    ASSERT_EQ(source->saveToBuffer(bytes, &saveMessages), Calibration::SaveOk);
    EXPECT_TRUE(saveMessages.empty());
    // Guards the next line, which reads nine bytes from the start.
    ASSERT_GE(bytes.size(), 9u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 9), "OBSIDIA v");

    Messages messages;
    auto loaded = load(bytes, d.document.get(), &messages);
    EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages.front().toUtf8());
    EXPECT_EQ(loaded->regionData(), source->regionData());
    EXPECT_EQ(loaded->regionStates(), source->regionStates());
    // Right after loading, the loaded data and the working data hold the same bytes, which fits
    // the empty list of changed objects checked further down.
    EXPECT_EQ(loaded->loadedData(), source->regionData());
    // Records are keyed by the definition's LogMap object. Both calibrations were made on the same
    // definition, so one pointer finds the record in each.
    const auto& mine = source->logMapRecords().at(d.learn);
    const auto& theirs = loaded->logMapRecords().at(d.learn);
    EXPECT_EQ(theirs.cells, mine.cells);
    EXPECT_EQ(theirs.cellStates, mine.cellStates);
    EXPECT_EQ(theirs.targets, mine.targets);
    EXPECT_EQ(theirs.modCounters, mine.modCounters);
    EXPECT_EQ(loaded->notes(), source->notes());
    EXPECT_EQ(loaded->userScalarText(), kelm::String(L"scalars"));
    ASSERT_EQ(loaded->outputNameCount(), 2);
    EXPECT_EQ(loaded->outputAt(1), (kelmcom::StringPair{L"Out2", L"Pump"}));
    EXPECT_EQ(loaded->settings(), source->settings());
    ASSERT_EQ(loaded->extensionFiles().size(), 1u);
    EXPECT_EQ(loaded->extensionFiles()[0]->data, source->extensionFiles()[0]->data);
    EXPECT_EQ(loaded->extensionFiles()[0]->fileName, kelm::String(L"extra.edx"));
    EXPECT_EQ(loaded->extensionFiles()[0]->digest, "d1");
    // The files' extension is read again.
    ASSERT_NE(loaded->systemConstant("k"), nullptr);
    EXPECT_TRUE(loaded->changedObjects().empty());
    // A load from memory has no path and takes the name "buffer", the same word that the refusal
    // messages quote.
    EXPECT_EQ(loaded->filePath(), kelm::String(L"buffer"));
    EXPECT_EQ(loaded->vendor(), kelm::String(L"KELM"));
    // Clears the definition's active calibration while the calibrations still exist. Locals are
    // destroyed in reverse order, so they go before the document does.
    d.document->setActiveCalibration(nullptr);
}

TEST(CalibrationFiles, BytesThatAreNoCalibrationFile)
{
    FileDocument d;
    auto source = d.calibrate();
    Bytes good = saved(*source);
    Bytes lower = good;
    // Only the nine characters of the signature are lowered. The file must still load, so the
    // signature is compared without regard to case.
    for (std::size_t i = 0; i < 9; ++i)
        lower[i] = static_cast<std::uint8_t>(std::tolower(lower[i]));
    EXPECT_NO_THROW(load(lower, d.document.get()));

    // One byte short of the nine-byte signature.
    const Bytes eight(good.begin(), good.begin() + 8);
    // Ten bytes, enough to pass the size check, so that it is the signature that fails.
    const Bytes foreign{'N', 'O', 'T', ' ', 'A', ' ', 'F', 'I', 'L', 'E'};
    // Keeps the signature but cuts the content off, so the first two checks pass and reading the
    // identity fails. Needs a saved file of at least 40 bytes.
    Bytes broken(good.begin(), good.begin() + 40);
    struct Case
    {
        const Bytes* bytes;
        const wchar_t* message;
    };
    for (const Case c : {Case{&eight, L"Failed to read file - size is too small to be a valid calibration file: buffer"},
                         Case{&foreign, L"This file does not appear to be a KELM Screen Mill calibration file"},
                         Case{&broken, L"Failed to read ECU identity from \"buffer\""}}) {
        SCOPED_TRACE(kelm::String(c.message).toUtf8());
        try {
            load(*c.bytes, d.document.get());
            // Reached only if the load does not throw. An exception of a type other than
            // BadCalibration is not caught here and fails the test by itself.
            ADD_FAILURE() << "loaded";
        } catch (const BadCalibration& e) {
            EXPECT_EQ(what(e), kelm::String(c.message));
        }
    }
}

TEST(CalibrationFiles, AnotherEcuOrVendorIsRefused)
{
    FileDocument d;
    FileDocument other("V2");
    auto source = other.calibrate();
    try {
        load(saved(*source), d.document.get());
        ADD_FAILURE() << "loaded";
    } catch (const IncorrectCalibration& e) {
        // The message names the file's ECU first and the definition's second: here V2 was saved
        // and V1 is loading it.
        EXPECT_EQ(what(e), kelm::String(kelm::String::fromUtf8("Incorrect Calibration: loading " +
                                                                other.document->identity.displayTextOrUnknown() +
                                                                " for " + d.document->identity.displayTextOrUnknown())));
    }

    HandFile file;
    // The identity matches the definition, so the vendor is the only reason left to refuse the
    // file.
    OB5_setUtf16(file.root, VID_VENDOR, L"Elsewhere");
    const std::uint32_t address = 0x1000;
    file.region(L"Cal", &address, Bytes(0x100, 0xAB), 0x100);
    try {
        load(file.bytes(), d.document.get());
        // Handlers are tried in order. This one stands before CalibrationException so that a
        // BadCalibration is reported as the wrong kind of refusal, even if the later handler would
        // accept it as well.
        ADD_FAILURE() << "loaded";
    } catch (const BadCalibration&) {
        ADD_FAILURE() << "refused as unreadable";
    } catch (const CalibrationException& e) {
        EXPECT_EQ(what(e), kelm::String(L"This file can't be opened by KELM Screen Mill"));
    }
}

TEST(CalibrationFiles, AddressFormMapsStoredRangesOntoTheRegions)
{
    FileDocument d;
    HandFile file;
    Bytes span(0x20);
    for (std::size_t i = 0; i < span.size(); ++i)
        span[i] = static_cast<std::uint8_t>(0x80 + i);
    // 0x20 bytes from 0x10F0 reach up to 0x1110: the first 16 land at offsets 0xF0 to 0xFF of the
    // first region, the other 16 at 0x00 to 0x0F of the second. Each byte is 0x80 plus its
    // position, so the seam falls between 0x8F and 0x90.
    const std::uint32_t across = 0x10F0;
    const std::uint32_t nowhere = 0x3000;
    // The name matches no region, yet the bytes are placed: with an address present, the address
    // decides.
    file.region(L"whatever", &across, span, 0x20);
    file.region(L"", &nowhere, Bytes(0x10, 1), 0x10);
    Messages messages;
    auto loaded = load(file.bytes(), d.document.get(), &messages);
    // The range spanning both regions fills the end of one and the start of the other.
    EXPECT_EQ(loaded->regionData()[0][0xF0], 0x80);
    EXPECT_EQ(loaded->regionData()[0][0xFF], 0x8F);
    EXPECT_EQ(loaded->regionData()[1][0x00], 0x90);
    EXPECT_EQ(loaded->regionData()[1][0x0F], 0x9F);
    // The first byte after the stored range is still zero.
    EXPECT_EQ(loaded->regionData()[1][0x10], 0x00);
    EXPECT_EQ(loaded->loadedData(), loaded->regionData());
    // Ranges include their start and exclude their end: 0x10F0 - 0x1000 and 0x1200 - 0x1110 are
    // both 240. Gaps in the regions are listed before stored data that found no region.
    EXPECT_EQ(messages, (Messages{
                            L"Region data missing (uninitialized) for address range [x1000..x10F0). 240 bytes.",
                            L"Region data missing (uninitialized) for address range [x1110..x1200). 240 bytes.",
                            L"Un-assigned (dropped) calibration data for address range [x3000..x3010). 16 bytes.",
                        }));
}

TEST(CalibrationFiles, PositionFormReadsByNameThenPosition)
{
    FileDocument d;
    HandFile file;
    // The first region was renamed in the definition; the second is stored larger than defined,
    // with state codes.
    file.region(L"Calibration", nullptr, Bytes(0x100, 0x11), 0x100);
    // 0x180 bytes are stored for a region of 0x100; the first 0x100 are taken and the surplus is
    // reported.
    OB5_Item data = file.region(L"Data", nullptr, Bytes(0x180, 0x22), 0x180);
    HandFile::setData(Obsidia5::appendItem(data, TID_FLAGS), Bytes(0x100, 5), 0x100);
    Messages messages;
    auto loaded = load(file.bytes(), d.document.get(), &messages);
    EXPECT_EQ(loaded->regionData()[0], Bytes(0x100, 0x11));
    EXPECT_EQ(loaded->regionData()[1], Bytes(0x100, 0x22));
    EXPECT_EQ(loaded->regionStates()[1], Bytes(0x100, 5));
    // The order shows the two passes: Data is found by name first, then the leftover Calibration
    // item is paired with Cal by position. The size of Data is reported once in each wording,
    // before and after the name mismatch.
    EXPECT_EQ(messages, (Messages{
                            L"Region #1 (Data) size in calibration file does not match size defined in KYN.",
                            L"Region name mismatch (Calibration vs Cal)",
                            L"Region #1 size in calibration file does not match size defined in KYN.",
                        }));
}

TEST(CalibrationFiles, AStoredSizeIsNeverTakenBeyondTheStoredBytes)
{
    FileDocument d;
    HandFile file;
    // Claims the whole region but stores 16 bytes.
    file.region(L"Cal", nullptr, Bytes(0x10, 0x33), 0x100);
    Messages messages;
    auto loaded = load(file.bytes(), d.document.get(), &messages);
    // The 16 stored bytes are taken and the rest of the region stays zero.
    Bytes expected(0x100, 0);
    std::fill(expected.begin(), expected.begin() + 0x10, 0x33);
    EXPECT_EQ(loaded->regionData()[0], expected);
    // Calling front() on an empty list is undefined, so the test has to stop here if nothing was
    // reported.
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), kelm::String(L"Region #0 (Cal) size in calibration file does not match size defined in KYN."));

    // The same claim in the address form copies only the stored bytes too.
    HandFile byAddress;
    const std::uint32_t address = 0x1000;
    byAddress.region(L"Cal", &address, Bytes(0x10, 0x44), 0x100);
    auto second = load(byAddress.bytes(), d.document.get());
    // Reuses the expected region: only its first 16 bytes change, from 0x33 to 0x44, and the zeros
    // after them still apply.
    std::fill(expected.begin(), expected.begin() + 0x10, 0x44);
    EXPECT_EQ(second->regionData()[0], expected);
}

TEST(CalibrationFiles, InTheAddressFormBytesClaimedButNotStoredAreMissing)
{
    FileDocument d;
    HandFile file;
    // Claims the whole first region but stores 16 bytes of it.
    const std::uint32_t address = 0x1000;
    file.region(L"Cal", &address, Bytes(0x10, 0x44), 0x100);
    const std::uint32_t second = 0x1100;
    // The second region is stored in full, so the only gap that can be reported lies in the first.
    file.region(L"Data", &second, Bytes(0x100, 0x55), 0x100);
    Messages messages;
    auto loaded = load(file.bytes(), d.document.get(), &messages);
    // The gap starts after the 16 bytes actually stored, at 0x1010, and not at the claimed end:
    // 0x1100 - 0x1010 = 240.
    EXPECT_EQ(messages,
              (Messages{L"Region data missing (uninitialized) for address range [x1010..x1100). 240 bytes."}));
    EXPECT_EQ(loaded->regionData()[1], Bytes(0x100, 0x55));
}

TEST(CalibrationFiles, ASettingHeldWithAnEmptyValueComesBack)
{
    FileDocument d;
    auto source = d.calibrate();
    // A key with an empty value differs from a missing key. Comparing the whole settings would
    // fail if saving or loading dropped it.
    source->setValue(L"Blank", kelm::Variant());
    source->setValue(L"Kept", kelm::Variant(5));
    auto loaded = load(saved(*source), d.document.get());
    EXPECT_EQ(loaded->settings(), source->settings());
    d.document->setActiveCalibration(nullptr);
}

TEST(CalibrationFiles, MoreLogMapRecordsThanTheFileCountsAreRefused)
{
    FileDocument d;
    // Log maps the definition does not hold, each given a record by being asked for a cell.
    std::vector<std::unique_ptr<LogMap>> strays(65536);
    {
        auto source = d.calibrate();
        for (auto& stray : strays) {
            stray = std::make_unique<LogMap>();
            // Nothing is read back, hence the null outputs; the call is made for the record it
            // creates.
            source->logMapCell(stray.get(), 0, 0, nullptr, nullptr, nullptr);
        }
        // Confirms that the setup really passes the limit, so that the failure below has the
        // intended cause.
        ASSERT_GT(source->logMapRecords().size(), 65535u);
        Bytes bytes{1, 2, 3};
        Messages messages;
        EXPECT_EQ(source->saveToBuffer(bytes, &messages), Calibration::SaveFailed);
        // The refusal is told by the return value alone, without a message.
        EXPECT_TRUE(messages.empty());
        d.document->setActiveCalibration(nullptr);
    }
}

TEST(CalibrationFiles, LogMapItemsThatDoNotFitLeaveTheCells)
{
    FileDocument d;
    auto source = d.calibrate();
    fill(*source, *d.learn);
    const Bytes bytes = saved(*source);
    d.document->setActiveCalibration(nullptr);

    // The same definition with a larger map base: the stored cells no longer fit.
    d.document->mapAt(0)->xAxis().count = 4;
    Messages messages;
    auto loaded = load(bytes, d.document.get(), &messages);
    EXPECT_EQ(messages,
              (Messages{L"Log Map Learn: Data size in calibration file does not match ECU definition file."}));
    // No cell is filled, not even the six that have stored data: a size mismatch drops the cells
    // as a whole.
    for (const auto& cell : loaded->logMapRecords().at(d.learn).cells)
        EXPECT_EQ(cell, Calibration::LogMapCellData{});
    d.document->setActiveCalibration(nullptr);
}

TEST(CalibrationFiles, LogMapItemsWithoutANameArePlacedByPosition)
{
    FileDocument d;
    HandFile file;
    // The first item names no log map: it is the definition's first, named 0 in messages.
    OB5_Item first = Obsidia5::appendItem(file.root, TID_LOG);
    // A cell takes 8 bytes, so this is one cell where six are expected.
    HandFile::setData(Obsidia5::appendItem(first, TID_DATA), Bytes(8, 0), 8);
    // A second one whose cells fit, with a state vector that does not.
    OB5_Item second = Obsidia5::appendItem(file.root, TID_LOG);
    // Found as Learn in spite of the case, and the message repeats the spelling stored in the
    // file.
    OB5_setUtf16(second, VID_NAME, L"learn");
    Bytes cells(6 * 8, 0);
    const float value = 2.0f;
    // Byte 8 is the start of the second cell, which is read back below as column 0, row 1. Rows
    // therefore run fastest: the cell index is column * 2 + row.
    std::memcpy(cells.data() + 8, &value, 4);
    HandFile::setData(Obsidia5::appendItem(second, TID_DATA), cells, static_cast<std::uint32_t>(cells.size()));
    // Five states for six cells.
    HandFile::setData(Obsidia5::appendItem(second, TID_STATE), Bytes(5, 1), 5);
    Messages messages;
    auto loaded = load(file.bytes(), d.document.get(), &messages);
    // No region is stored: the two adjacent regions are missing as one range.
    EXPECT_EQ(messages, (Messages{L"Region data missing (uninitialized) for address range [x1000..x1200). 512 bytes.",
                                  L"Log Map 0: Data size in calibration file does not match ECU definition file.",
                                  L"Log Map learn: State size in calibration file does not match ECU definition file."}));
    // The cells came before the states were refused.
    float read = 0;
    ASSERT_TRUE(loaded->logMapCell(d.learn, 0, 1, &read, nullptr, nullptr));
    EXPECT_EQ(read, 2.0f);
}

TEST(CalibrationFiles, AStoredLogMapTheDefinitionLacksLendsItsCellsByUuid)
{
    FileDocument d;
    auto source = d.calibrate();
    fill(*source, *d.learn);
    const Bytes bytes = saved(*source);
    // A copy, not a reference, to compare with after the definition and its log maps have changed.
    const auto cells = source->logMapRecords().at(d.learn).cells;
    d.document->setActiveCalibration(nullptr);

    // The definition renames its log map: the stored one becomes the calibration's own.
    auto copy = std::make_unique<LogMap>(*d.learn);
    // With the new name, the stored Learn no longer finds a log map in the definition when the
    // file is loaded.
    d.learn->setName(L"Renamed");
    auto loaded = load(bytes, d.document.get());
    // A name that neither the file nor the definition uses, so the cells cannot be found by name.
    copy->setName(L"Later");
    LogMap* later = static_cast<LogMap*>(d.document->logMaps.append(std::move(copy)));
    float value = 0;
    // This must come before the record is looked up: asking for a cell is what creates the record
    // for the new log map, and at() throws when there is none.
    ASSERT_TRUE(loaded->logMapCell(later, 2, 1, &value, nullptr, nullptr));
    EXPECT_EQ(value, 1.5f);
    EXPECT_EQ(loaded->logMapRecords().at(later).cells, cells);
    d.document->setActiveCalibration(nullptr);
}

TEST(CalibrationFiles, TheOlderLayoutLoads)
{
    FileDocument d;
    Obsidia5::Session session;
    OB5_Item root = OB5_getRoot(session.handle());
    // Here name and version are separate values of one item, unlike the single identity text
    // HandFile writes. That is why the session is built by hand.
    OB5_Item identity = Obsidia5::appendItem(root, TID_KYN_FILE);
    OB5_setUtf8(identity, VID_NAME, "ECU1");
    // The version fills a fixed field padded with zeros; it must be read as V1 without the padding
    // to match the definition.
    const char version[5] = {'V', '1', 0, 0, 0};
    OB5_setValue(identity, VID_VERSION, version, 5);
    OB5_Item notes = Obsidia5::appendItem(root, TID_NOTES);
    // Notes in this layout are single-byte text with a closing zero: 0xE9 is the accented e. The
    // size of 5 counts the zero, which must not appear in the loaded notes.
    HandFile::setData(Obsidia5::appendItem(notes, TID_DATA), Bytes{'C', 'a', 'f', 0xE9, 0}, 5);
    OB5_Location target{};
    target.kind = OB5_LOCATION_MEMORY;
    Bytes bytes(OB5_saveSize(session.handle(), &target));
    target.size = bytes.size();
    target.pointer = bytes.data();
    ASSERT_EQ(session.save(target), 0);
    auto loaded = load(bytes, d.document.get());
    EXPECT_EQ(loaded->notes(), kelm::String(L"Caf\u00e9"));
}

TEST(CalibrationFiles, SaveToFileRefusesRelativeAndReadOnlyTargets)
{
    FileDocument d;
    auto source = d.calibrate();
    fill(*source, *d.learn);
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("calfile-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto path = folder / "a.cal";
    const kelm::String text = kelm::String::fromUtf8(path.string());

    EXPECT_EQ(source->saveToFile(L"relative/a.cal", nullptr), Calibration::SaveNotAbsolute);
    ASSERT_EQ(source->saveToFile(text, nullptr), Calibration::SaveOk);
    std::ifstream in(path, std::ios::binary);
    // The parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const Bytes written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Saving again gives the same bytes, so file and buffer output can be compared directly.
    EXPECT_EQ(written, saved(*source));
    EXPECT_EQ(load(written, d.document.get())->regionData(), source->regionData());

    ::chmod(path.c_str(), 0444);
    // The path accepted above is refused once its write permission is gone.
    EXPECT_EQ(source->saveToFile(text, nullptr), Calibration::SaveReadOnly);
    // A folder that does not exist: the engine fails and nothing is made.
    EXPECT_EQ(source->saveToFile(kelm::String::fromUtf8((folder / "none" / "b.cal").string()), nullptr),
              Calibration::SaveFailed);
    ::chmod(path.c_str(), 0644);
    std::filesystem::remove_all(folder);
    d.document->setActiveCalibration(nullptr);
}

} // namespace
