// Opens STF files made by the test builder, from memory or from a file of the test's own
// temporary folder, and closes them (and their sessions) at the end of each test.
#pragma once

#include "support/stfbuilder.h"

#include "logfiles/vlx_stffile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

class StfFileTest : public ::testing::Test
{
protected:
    ~StfFileTest() override
    {
        for (auto& file : m_files)
            file->close();
        std::error_code ignored;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, ignored);
    }

    // Opens the builder's tree from memory and loads it; the load's answer in loaded.
    vlx::stf::File& openBuilt(const stftest::StfBuilder& builder, bool* loaded = nullptr)
    {
        auto& file = *m_files.emplace_back(std::make_unique<vlx::stf::File>());
        const std::vector<std::uint8_t> bytes = builder.saveToMemory();
        EXPECT_FALSE(bytes.empty());
        const bool stored = file.openStoreFromMemory(bytes.data(), bytes.size());
        const bool result = stored && file.load();
        if (loaded != nullptr)
            *loaded = result;
        return file;
    }

    // Saves the tree to a file and opens it by path, streamed or not.
    vlx::stf::File& openBuiltFile(const stftest::StfBuilder& builder, bool streamed, bool* opened = nullptr)
    {
        const std::filesystem::path path = folder() / ("log" + std::to_string(m_files.size()) + ".stf");
        EXPECT_TRUE(builder.saveToFile(path));
        auto& file = *m_files.emplace_back(std::make_unique<vlx::stf::File>());
        const kelm::String text(path.wstring());
        const bool result = streamed ? file.openStreamed(text) : file.open(text);
        if (opened != nullptr)
            *opened = result;
        return file;
    }

    std::filesystem::path folder()
    {
        if (m_folder.empty())
        {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            m_folder = std::filesystem::temp_directory_path() /
                       ("stffile_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
                        std::to_string(::getpid()));
            std::filesystem::create_directories(m_folder);
        }
        return m_folder;
    }

private:
    std::vector<std::unique_ptr<vlx::stf::File>> m_files;
    std::filesystem::path m_folder;
};
