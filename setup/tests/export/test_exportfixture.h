// Setups built item by item, saved to a file under the test's own temporary folder and
// exported; the report lines and the temporary files the export left.
#pragma once

#include "document/setup_tempfolder.h"
#include "export/setup_exportpipeline.h"
#include "export/test_binaryfixture.h"

#include "storage_ids.h"
#include "storage_session.h"

#include "testsupport.h"

#include <obsidia5/obsidia5.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace exporttest {

using binarytest::add;
using binarytest::addNamed;
using binarytest::Bytes;
using binarytest::refer;
using binarytest::set;
using binarytest::setBytes;
using binarytest::setText;

// A file that cannot be opened gives empty bytes, not an error, so a test that needs content has
// to check for it.
inline Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The files in the designer's temporary folder.
inline std::vector<std::filesystem::path> tempFiles()
{
    std::vector<std::filesystem::path> files;
    const std::filesystem::path folder(tempFolderPath().toStdWString());
    // With the error code overload a missing folder gives an end iterator, and the list stays
    // empty instead of the constructor throwing.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        files.push_back(entry.path());
    // Directory order is unspecified; sorting makes the lists comparable.
    std::sort(files.begin(), files.end());
    return files;
}

class ExportFixture : public ::testing::Test
{
protected:
    // The initialisers need an open session, which holds because m_session is declared before
    // m_root and m_setup. Clearing the temporary folder means that files found there later were
    // not left by an earlier test.
    ExportFixture() : m_root(OB5_getRoot(m_session.handle())), m_setup(add(m_root, EQUIP_PX76))
    {
        for (const auto& file : tempFiles())
            std::filesystem::remove(file);
    }

    OB5_Item addPage(std::uint16_t number)
    {
        const OB5_Item page = add(m_setup, TID_SCREEN_PAGES);
        set<std::uint16_t>(page, VID_IDNUM, number);
        return page;
    }

    OB5_Item addGauge(OB5_Item page, std::uint16_t type, const std::string& name)
    {
        const OB5_Item gauge = addNamed(page, TID_GAUGE, name);
        set<std::uint16_t>(gauge, VID_GAUGE, type);
        return gauge;
    }

    // An output whose sensor is an item of its own.
    OB5_Item addChannel(const std::string& name, std::uint16_t sensorTid = TID_SCALAR)
    {
        const OB5_Item output = addNamed(m_setup, TID_OUTPUT, name);
        // Reference 65 leads from an output to its sensor; sensorOf() follows the same link back.
        refer(output, 65, addNamed(m_setup, sensorTid, name + " sensor"));
        return output;
    }

    OB5_Item sensorOf(OB5_Item output) { return OB5_getReference(output, 65); }

    // Saves the store and exports the file.
    Display::ExportResult exportIt(Display::ExportServices services = {})
    {
        // The export reads the file, not the open session, so changes to the items must be made
        // before this call. Other parameters, such as the target firmware version, are kept as the
        // test set them.
        save();
        m_params.path = kelm::String(m_path.wstring());
        m_params.progress = &m_sink;
        // Replaces a definition passed in by the caller. A test that wants its own, or none, must
        // clear m_useDefinition first.
        if (m_useDefinition)
            services.definition = &m_definition;
        return Display::exportSetup(m_params, services);
    }

    // ASSERT_EQ can only be used in a function returning void, so the save cannot be written
    // inside exportIt(), which returns a result.
    void save() { ASSERT_EQ(m_session.saveToFile(m_path.wstring()), 0); }

    // The working copy as the export left it cannot be seen; the binary can.
    Bytes binary(const Display::ExportResult& result) const
    {
        return readFile(std::filesystem::path(result.second.binaryPath.toStdWString()));
    }

    std::vector<std::string> lines() const
    {
        std::vector<std::string> texts;
        for (const auto& line : m_sink.lines)
            texts.push_back(line.second);
        return texts;
    }

    // Both the level and the whole text must match; part of a line is not enough.
    bool reported(kelm::logging::Level level, const std::string& text) const
    {
        return std::any_of(m_sink.lines.begin(), m_sink.lines.end(),
                           [&](const auto& line) { return line.first == level && line.second == text; });
    }

    Obsidia5::Session m_session;
    OB5_Item m_root;
    OB5_Item m_setup;
    testsupport::TempDir m_folder;
    // Uses m_folder in its initialiser, so it must stay declared after it.
    std::filesystem::path m_path = m_folder / "fixture.ksm";
    Display::ExportSetupParams m_params;
    binarytest::RecordingSink m_sink;
    DisplayDefinition m_definition;
    bool m_useDefinition = true;
};

} // namespace exporttest
