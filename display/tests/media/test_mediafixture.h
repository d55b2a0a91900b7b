// What the tests of removable-media displays share: a folder standing for a drive's root, with
// files put into it and read back.
#pragma once

#include "testsupport.h"

#include "media/display_medianfo.h"

#include "base/kelm_string.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace Display {

// Readable failures of record comparisons.
inline void PrintTo(const MediaNfo& nfo, std::ostream* out)
{
    *out << "{name \"" << nfo.name.toUtf8() << "\" version \"" << nfo.version.toUtf8() << "\" serial \""
         << nfo.serial.toUtf8() << "\" boot \"" << nfo.boot.toUtf8() << "\" logging " << nfo.loggingVersion
         << " page " << nfo.pageSize << " ecc " << nfo.eccSize << " life " << nfo.lifeTimer << " odometer "
         << nfo.odometer << " vectorfont " << nfo.hasVectorFont << nfo.vectorFont << " oem \""
         << nfo.oemSerial.toUtf8() << "\"}";
}

} // namespace Display

namespace displaytest {

class DriveFolder
{
public:
    const std::filesystem::path& path() const { return m_dir.path(); }
    kelm::String root() const { return kelm::String::fromUtf8(m_dir.path().string()); }

    void put(const std::string& name, const std::string& bytes) const
    {
        std::ofstream file(m_dir / name, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(file.good()) << name;
    }
    void putBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        put(name, std::string(bytes.begin(), bytes.end()));
    }
    std::vector<std::uint8_t> bytesOf(const std::string& name) const
    {
        std::ifstream file(m_dir / name, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // The names in the folder.
    std::set<std::string> names() const
    {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
            found.insert(entry.path().filename().string());
        return found;
    }

private:
    testsupport::TempDir m_dir;
};

// A marker as a display of the model writes it.
inline std::string markerText(const std::string& model, const std::string& version = "01X02",
                              const std::string& serial = "4711", const std::string& extra = "")
{
    return model + "\nversion:" + version + "\nserial:" + serial + "\nboot:01B03\n" + extra;
}

inline std::vector<std::uint8_t> patternBytes(std::size_t count, std::uint8_t seed = 1)
{
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 31 + seed) & 0xFF);
    return bytes;
}

} // namespace displaytest
