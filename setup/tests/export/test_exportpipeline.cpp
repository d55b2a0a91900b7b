/*
 * Runs whole exports of a setup store and checks what a caller can observe: the returned error,
 * the facts about the exported files, the lines sent to the message sink and the temporary files
 * left on disk. A test changes the store or the parameters first and then exports, with fake
 * services in place of the record table, the log setup writer or the locked setup reader where
 * needed. The writer and record table fakes count their calls, which tells a skipped step from one
 * that ran. The failures tested here must leave no temporary file behind.
 */
#include "export/setup_exportpipeline.h"

#include "export/setup_binarywalker.h"
#include "export/test_exportfixture.h"

#include "storage_ids.h"
#include "storage_items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace exporttest;
using Level = kelm::logging::Level;

namespace {

// Gives each test one page, number 1, holding one gauge. Tests that export the store's own items
// depend on it: without pages the binary cannot be written, as
// SetupWithoutPagesFailsToWriteAndKeepsNoFile shows.
class ExportPipeline : public ExportFixture
{
protected:
    ExportPipeline() { addGauge(addPage(1), 7, "Text"); }
};

// Writes its file before it reports a failure, so the failing case leaves a log setup on disk that
// the pipeline has to remove again.
class FakeLogSetup final : public Display::LogSetupWriter
{
public:
    explicit FakeLogSetup(bool fails) : m_fails(fails) {}
    bool available() const override { return true; }
    Display::Error write(const Obsidia5::Session&, const kelm::String& path, bool variant) override
    {
        calls++;
        variantSeen = variant;
        std::ofstream(path.toUtf8()) << "log setup";
        if (m_fails)
            return {Display::Error::Failed, "Failed to save log setup to \"" + path + "\"."};
        return {};
    }
    int calls = 0;
    bool variantSeen = false;

private:
    bool m_fails;
};

// Counts the builds and leaves the session as it is, so the exported content does not depend on
// this step.
class FakeRecordTable final : public Display::RecordTableBuilder
{
public:
    bool available() const override { return true; }
    Display::Error build(Obsidia5::Session&, bool) override
    {
        calls++;
        return {};
    }
    int calls = 0;
};

// A writer that has none to offer, as a build without logger support would.
class MissingLogSetup final : public Display::LogSetupWriter
{
public:
    bool available() const override { return false; }
    Display::Error write(const Obsidia5::Session&, const kelm::String&, bool) override { return {}; }
};

class FakeLockedSetup final : public Display::LockedSetupReader
{
public:
    std::vector<std::uint8_t> extractBinary(OB5_Item) override { return stored; }
    std::vector<Display::FeatureRequirement> readRequirements(OB5_Item) override { return {}; }
    std::vector<std::uint8_t> stored;
};

} // namespace

TEST_F(ExportPipeline, MissingOrForeignFilesFailWithoutTemporaryFiles)
{
    // A false create leaves the path without a file. The expected error text is the same whether
    // the file is absent or its content is foreign, so the message does not tell the two apart.
    struct Case { const char* name; std::string content; bool create; } cases[] = {
        {"missing.ksm", "", false},
        {"foreign.ksm", "this is a text file of another program", true},
        {"empty.ksm", "", true},
    };
    for (const Case& c : cases) {
        const std::filesystem::path path = m_folder / c.name;
        if (c.create)
            std::ofstream(path, std::ios::binary) << c.content;
        Display::ExportSetupParams params;
        params.path = kelm::String(path.wstring());
        params.progress = &m_sink;
        const auto [error, info] = Display::exportSetup(params);
        EXPECT_EQ(error.code, Display::Error::Failed) << c.name;
        EXPECT_EQ(error.message.toUtf8(), "Failed to open setup \"" + path.string() + "\"") << c.name;
        EXPECT_TRUE(info.binaryPath.empty()) << c.name;
        EXPECT_TRUE(tempFiles().empty()) << c.name;
    }
}

TEST_F(ExportPipeline, StoreWithoutSetupItemCannotBeOpened)
{
    OB5_deleteItem(m_setup);
    add(m_root, EQUIP_EXTERNAL);
    const auto [error, info] = exportIt();
    EXPECT_EQ(error.message.toUtf8(), "Failed to open setup \"" + m_path.string() + "\"");
    EXPECT_TRUE(tempFiles().empty());
}

TEST_F(ExportPipeline, SuccessReportsItsStepsInOrderAndLeavesTheUsersFile)
{
    set<std::uint32_t>(m_root, VID_RAW_MD5, 1234);
    save();
    // Taken after save and before the export; the comparison at the end shows that the export
    // writes nothing back into the user's file.
    const Bytes saved = readFile(m_path);
    const auto result = exportIt();
    ASSERT_TRUE(result.first.succeeded()) << result.first.text().toUtf8();

    const std::vector<std::string> expected = {
        "Exporting setup: " + m_path.string(),
        "Checking font usage...",
        "Removing disabled channels...",
        "Optimizing setup...",
        "Removing unused/invalid items from setup...",
        "Fixup sensors...",
        "Screen cleanup...",
        "Building font tables...",
        "Converting / checking graphics...",
        "Exporting setup binary...",
        "Setup exported successfully.",
    };
    const std::vector<std::string> got = lines();
    auto at = got.begin();
    for (const std::string& line : expected) {
        // The search resumes at the previous match, so the lines must come in this order while
        // other lines may lie between them.
        at = std::find(at, got.end(), line);
        ASSERT_NE(at, got.end()) << "missing or out of order: " << line;
    }

    const Display::ExportedSetupInfo& info = result.second;
    const std::filesystem::path binaryPath(info.binaryPath.toStdWString());
    EXPECT_EQ(binaryPath.parent_path(), std::filesystem::path(tempFolderPath().toStdWString()));
    EXPECT_EQ(binaryPath.extension(), ".tmp");
    EXPECT_EQ(binaryPath.filename().string().front(), '-');
    const Bytes image = binary(result);
    EXPECT_EQ(info.binarySize, image.size());
    SetupBinaryWalker walker(image);
    EXPECT_TRUE(walker.walk()) << walker.error();
    EXPECT_TRUE(info.loggerSetupPath.empty());
    EXPECT_EQ(readFile(m_path), saved);
}

TEST_F(ExportPipeline, EachExportHasItsOwnTemporaryFile)
{
    const auto first = exportIt();
    const auto second = exportIt();
    ASSERT_TRUE(first.first.succeeded());
    ASSERT_TRUE(second.first.succeeded());
    // A second export gets a new name and leaves the first file in place, hence two files. Their
    // contents are equal, so nothing that varies between runs, such as the file's name, may enter
    // the binary.
    EXPECT_NE(first.second.binaryPath, second.second.binaryPath);
    EXPECT_EQ(tempFiles().size(), 2u);
    EXPECT_EQ(binary(first), binary(second));
}

TEST_F(ExportPipeline, LoggerSetupGoesThroughItsWriter)
{
    // tempFilesLeft is 1 for the binary alone, 2 for binary and log setup, and 0 when the writer
    // fails, because then no binary is kept either. A missing writer is only a warning: the export
    // still succeeds, with one file.
    struct Case
    {
        const char* name;
        bool withLogging;
        bool useWriter;
        bool writerFails;
        bool succeeds;
        int writerCalls;
        std::size_t tempFilesLeft;
    } cases[] = {
        {"logging off", false, true, false, true, 0, 1},
        {"no writer available", true, false, false, true, 0, 1},
        {"writer succeeds", true, true, false, true, 1, 2},
        {"writer fails", true, true, true, false, 1, 0},
    };
    for (const Case& c : cases) {
        // Successful exports leave their files behind, so those of the previous case must go
        // before this case is counted.
        for (const auto& file : tempFiles())
            std::filesystem::remove(file);
        // Otherwise the warning of the second case would still be found in the third and fourth.
        m_sink.lines.clear();
        FakeLogSetup writer(c.writerFails);
        MissingLogSetup missing;
        FakeRecordTable table;
        Display::ExportServices services;
        services.recordTable = &table;
        // The two fakes are unrelated classes, so the conditional has no common type until one arm
        // is cast to the base.
        services.logSetup = c.useWriter ? static_cast<Display::LogSetupWriter*>(&writer) : &missing;
        m_params.withLogging = c.withLogging;
        m_params.loggingVariant = true;
        const auto [error, info] = exportIt(services);
        EXPECT_EQ(error.succeeded(), c.succeeds) << c.name;
        EXPECT_EQ(writer.calls, c.writerCalls) << c.name;
        // The record table step depends on logging alone: it runs once even where the writer is
        // missing or fails.
        EXPECT_EQ(table.calls, c.withLogging ? 1 : 0) << c.name;
        EXPECT_EQ(tempFiles().size(), c.tempFilesLeft) << c.name;
        EXPECT_EQ(!info.loggerSetupPath.empty(), c.succeeds && c.writerCalls == 1) << c.name;
        EXPECT_EQ(reported(Level::Warning, "Logger setup export is not available."), c.withLogging && !c.useWriter)
            << c.name;
        if (c.writerFails) {
            EXPECT_TRUE(error.message.toUtf8().starts_with("Failed to save log setup to \"")) << c.name;
        }
        if (c.writerCalls == 1) {
            EXPECT_TRUE(writer.variantSeen) << c.name;
        }
    }
}

TEST_F(ExportPipeline, LockedSetupWritesItsStoredBinaryUnchecked)
{
    // Exchanges the setup item for a bare locked one. It holds no binary yet, so the first export
    // must fail at extraction.
    OB5_deleteItem(m_setup);
    add(m_root, TID_SETUP);
    {
        const auto [error, info] = exportIt();
        EXPECT_EQ(error.code, Display::Error::Failed);
        EXPECT_EQ(error.message.toUtf8(), "Failed to extract setup data from locked setup");
        EXPECT_TRUE(tempFiles().empty());
    }
    FakeLockedSetup locked;
    // Five bytes are too few even for the magic at the start of a setup image, yet the export must
    // succeed and return them unchanged.
    locked.stored = {1, 2, 3, 4, 5};
    FakeLogSetup writer(false);
    Display::ExportServices services;
    services.lockedSetup = &locked;
    services.logSetup = &writer;
    // Logging is on and a writer is at hand, but a locked setup gets no log setup: the writer must
    // not be called.
    m_params.withLogging = true;
    m_sink.lines.clear();
    const auto result = exportIt(services);
    ASSERT_TRUE(result.first.succeeded());
    EXPECT_EQ(binary(result), locked.stored);
    EXPECT_EQ(result.second.binarySize, 5u);
    EXPECT_EQ(writer.calls, 0);
    EXPECT_TRUE(result.second.loggerSetupPath.empty());
    // Not prepared: no clean-up ran.
    EXPECT_FALSE(reported(Level::Info, "Removing disabled channels..."));
}

TEST_F(ExportPipeline, SetupWithoutPagesFailsToWriteAndKeepsNoFile)
{
    OB5_deleteItems(m_setup, TID_SCREEN_PAGES);
    const auto [error, info] = exportIt();
    EXPECT_EQ(error.code, Display::Error::Failed);
    // The text goes on with a path, and temporary names differ from export to export, so only its
    // start is compared.
    EXPECT_TRUE(error.message.toUtf8().starts_with("Failed to export setup to \""));
    EXPECT_TRUE(tempFiles().empty());
}

TEST_F(ExportPipeline, ReservedCanIdentifiersFailTheExport)
{
    // Bit 29 lies just above the 29 bits of an extended identifier and marks it as extended. The
    // range is then 0x20000100 to 0x200001FF: extended 0x180 becomes 0x20000180 and falls inside,
    // standard 0x180 stays below it, and extended 0x200 becomes 0x20000200, one past the end.
    constexpr std::uint32_t Extended = 0x20000000;
    m_definition.reservedCanIdRanges = {{Extended | 0x100, Extended | 0x1FF}};
    const OB5_Item external = add(m_root, EQUIP_EXTERNAL);
    struct Source { const char* name; bool extended; std::uint32_t id; std::uint8_t predefined; } sources[] = {
        {"Inside", true, 0x180, 0},
        {"Standard twin", false, 0x180, 0},   // a standard identifier is not an extended one
        {"Predefined", true, 0x180, 1},
        {"Outside", true, 0x200, 0},
    };
    for (const Source& s : sources) {
        const OB5_Item source = addNamed(external, TID_SOURCE, s.name);
        // Identifiers are stored shifted to the top of their field: 29 bits in 32, so 0x180 << 3
        // is 0xC00, and 11 bits in 16, so 0x180 << 5 is 0x3000.
        if (s.extended)
            set<std::uint32_t>(source, VID_EXT_CAN_OUTPUT, s.id << 3);
        else
            set<std::uint16_t>(source, VID_CAN_OUTPUT, static_cast<std::uint16_t>(s.id << 5));
        set<std::uint8_t>(source, VID_PREDEFINED, s.predefined);
    }
    add(external, TID_SOURCE);   // neither identifier: skipped
    const auto [error, info] = exportIt();
    EXPECT_EQ(error.message.toUtf8(), "Setup contains CAN messages that are not valid for this display type.");
    std::vector<std::string> errors;
    for (const auto& line : m_sink.lines) {
        if (line.first == Level::Error)
            errors.push_back(line.second);
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with("CAN Source 'Inside' CAN ID ")) << errors[0];
    EXPECT_TRUE(errors[0].ends_with(" may not be configured on this display.")) << errors[0];
    EXPECT_TRUE(tempFiles().empty());
}

TEST_F(ExportPipeline, CleanUpsRemoveDisabledAndInvalidOutputs)
{
    const OB5_Item disabled = addChannel("Off");
    set<std::uint8_t>(disabled, VID_ENABLED, 0);
    // Second depends on First, First on an input that is gone: two passes remove both.
    const OB5_Item first = addChannel("First", TID_MATHS);
    const OB5_Item second = addChannel("Second", TID_MATHS);
    const OB5_Item input = addChannel("Input");
    refer(sensorOf(second), 1, first);
    refer(sensorOf(first), 1, input);
    // First keeps one input that still exists, so a single lost reference out of two must be
    // enough to make it invalid.
    refer(sensorOf(first), 2, addChannel("Kept input"));
    OB5_deleteItem(input);
    const auto [error, info] = exportIt();
    ASSERT_TRUE(error.succeeded()) << error.text().toUtf8();
    EXPECT_TRUE(reported(Level::Info, "Setup export: Removed disabled output: Off"));
    EXPECT_TRUE(reported(Level::Warning, "Setup export: Removed invalid output: First"));
    EXPECT_TRUE(reported(Level::Warning, "Setup export: Removed invalid output: Second"));
    EXPECT_FALSE(reported(Level::Warning, "Setup export: Removed invalid output: Kept input"));
}

namespace {

// A display with a logger: page 0 with its "LOGGER" item and one external device.
class ExportLogging : public ExportFixture
{
protected:
    ExportLogging() : m_page0(addPage(0)), m_device(add(m_root, EQUIP_EXTERNAL))
    {
        addGauge(m_page0, 30, "LOGGER");
        addGauge(addPage(1), 7, "Text");
        m_params.withLogging = true;
        m_params.loggingVariant = true;
    }

    // Each number gives its own standard identifier from 0x400 up. Number 256, the highest used,
    // gives 0x500, which fits 11 bits, and 0x500 << 5 is 0xA000, which fits the 16-bit value.
    OB5_Item addCanOutput(std::uint16_t number, std::uint8_t rate)
    {
        const OB5_Item source = addNamed(m_device, TID_SOURCE, "output " + std::to_string(number));
        set<std::uint16_t>(source, VID_CAN_OUTPUT, static_cast<std::uint16_t>((0x400 + number) << 5));
        set<std::uint8_t>(source, VID_ABS_RATE, rate);
        return source;
    }

    OB5_Item m_page0;
    OB5_Item m_device;
};

} // namespace

TEST_F(ExportLogging, LoggingDisplayGetsItsRecordTableAndLogSetupFile)
{
    const OB5_Item source = addCanOutput(1, 6);
    const OB5_Item channel = addChannel("Logged");
    set<std::uint16_t>(channel, VID_OUTPUT_TYPE, 1);
    refer(channel, 1, source);
    const auto [error, info] = exportIt();
    ASSERT_TRUE(error.succeeded()) << error.text().toUtf8();
    EXPECT_TRUE(reported(Level::Info, "Building record table..."));
    EXPECT_FALSE(reported(Level::Warning, "Logger setup export is not available."));
    // The LOG gauge the record table made is part of a well-formed binary.
    const Bytes image = readFile(std::filesystem::path(info.binaryPath.toStdWString()));
    SetupBinaryWalker walker(image);
    EXPECT_TRUE(walker.walk()) << walker.error();
    ASSERT_FALSE(info.loggerSetupPath.empty());
    Obsidia5::Session logSetup;
    // Kept in a variable because location.pointer holds only the address; the text must live until
    // open has run.
    const std::wstring path = info.loggerSetupPath.toStdWString();
    OB5_Location location{};
    location.kind = OB5_LOCATION_FILE;
    location.pointer = path.c_str();
    ASSERT_EQ(logSetup.open(location), 0);
    const OB5_Item display = OB5_getItem(OB5_getRoot(logSetup.handle()), EQUIP_PX76, 0);
    ASSERT_NE(display, nullptr);
    // The setup has pages 0 and 1, the log setup a single one; finding LOGGER on it below shows
    // that it is page 0.
    EXPECT_EQ(OB5_getItemCount(display, TID_SCREEN_PAGES), 1);
    // The file carries the working copy's record table: the logger's schedule at 10 Hz.
    const OB5_Item logger = OB5_findShallowUtf8(OB5_getItem(display, TID_SCREEN_PAGES, 0), TID_GAUGE, VID_NAME,
                                                "LOGGER");
    ASSERT_NE(logger, nullptr);
    std::uint16_t base = 0;
    EXPECT_TRUE(Obsidia5::getValueExact(logger, VID_MILLISECS, &base, sizeof base));
    EXPECT_EQ(base, 100);
    EXPECT_NE(OB5_findShallowUtf8(OB5_getItem(display, TID_SCREEN_PAGES, 0), TID_GAUGE, VID_NAME, "LOG"), nullptr);
    // The user's file is not changed.
    Obsidia5::Session saved;
    const std::wstring userPath = m_path.wstring();
    location.pointer = userPath.c_str();
    ASSERT_EQ(saved.open(location), 0);
    const OB5_Item userDisplay = OB5_getItem(OB5_getRoot(saved.handle()), EQUIP_PX76, 0);
    EXPECT_EQ(OB5_findShallowUtf8(OB5_getItem(userDisplay, TID_SCREEN_PAGES, 0), TID_GAUGE, VID_NAME, "LOG"),
              nullptr);
}

TEST_F(ExportLogging, RecordTableFailuresEndTheExportWithoutBinary)
{
    // 257 is one more than the limit of 256, and the loop below gives all of them different
    // identifiers.
    struct Case
    {
        const char* name;
        int outputs;
        bool withoutPageZero;
        std::string message;
    } cases[] = {
        {"257 logged CAN outputs", 257, false, "Too many logged CAN messages for the logger: 257 (at most 256)"},
        {"no page 0", 1, true, "Could not find screen 0 in setup"},
    };
    for (const Case& c : cases) {
        // The outputs of the previous case have to go, or the second case could fail on their
        // number again and not on the page.
        OB5_deleteItems(m_device, TID_SOURCE);
        for (int i = 0; i < c.outputs; ++i)
            addCanOutput(static_cast<std::uint16_t>(i), 3);
        // Renumbers the page instead of deleting it: it is still there, but no page has number 0
        // any more. Nothing sets the number back, so this case has to stay last.
        if (c.withoutPageZero)
            set<std::uint16_t>(m_page0, VID_IDNUM, 9);
        m_sink.lines.clear();
        const auto [error, info] = exportIt();
        EXPECT_EQ(error.code, Display::Error::Failed) << c.name;
        EXPECT_EQ(error.message.toUtf8(), c.message) << c.name;
        EXPECT_TRUE(info.binaryPath.empty()) << c.name;
        EXPECT_TRUE(info.loggerSetupPath.empty()) << c.name;
        EXPECT_TRUE(tempFiles().empty()) << c.name;
    }
}
