// Locked-setup test material: images that start like a display setup binary, noise that does
// not compress, files, the failure text of a call and raw edits of stored payloads.
#pragma once

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_session.h"

#include "base/kelm_exception.h"
#include "codec/kelm_digest.h"
#include "text/kelm_hex.h"

#include "testsupport.h"

#include <obsidia5/obsidia5.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace lockedtest {

using Bytes = std::vector<std::uint8_t>;

// The magic "PX11 v3.00", four length bytes left zero, then count bytes of a repeating
// pattern (so it compresses as images do).
inline Bytes imageOf(std::size_t count)
{
    const std::string magic = "PX11 v3.00";
    Bytes bytes(magic.begin(), magic.end());
    bytes.resize(14, 0);
    for (std::size_t i = 0; i < count; ++i)
        bytes.push_back(static_cast<std::uint8_t>((i % 97) * 3));
    return bytes;
}

inline Bytes noise(std::size_t count, std::uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

inline void writeFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path());
    return files;
}

inline Obsidia5::Session openStore(const std::filesystem::path& path)
{
    Obsidia5::Session session;
    const std::wstring wide = path.wstring();
    Obsidia5::StorageLocation location{};
    location.kind = OB5_LOCATION_FILE;
    location.pointer = wide.c_str();
    EXPECT_EQ(session.open(location), 0) << path;
    return session;
}

// Replaces the item's VID_DATA by the edited bytes.
template <class Edit>
void editData(OB5_Item item, Edit edit)
{
    Bytes data = Obsidia5::getBytes(item, VID_DATA);
    edit(data);
    OB5_setValue(item, VID_DATA, data.data(), data.size());
}

// The message of the kelm::Exception the call throws; empty when it throws none.
template <class Call>
std::string failureOf(Call call)
{
    try {
        call();
    } catch (const kelm::Exception& error) {
        return error.message().toUtf8();
    }
    return {};
}

inline std::string upperCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

inline std::string md5Text(const Bytes& bytes)
{
    kelm::Md5 md5;
    md5.update(bytes.data(), bytes.size());
    const auto digest = md5.final();
    return upperCase(kelm::BytesToHexString(digest.data(), digest.size()));
}

inline std::string sha1Text(const Bytes& bytes)
{
    kelm::Sha1 sha;
    sha.update(bytes.data(), bytes.size());
    const auto digest = sha.final();
    return upperCase(kelm::BytesToHexString(digest.data(), digest.size()));
}

} // namespace lockedtest
