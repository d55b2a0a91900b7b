// A locked setup: a store whose setup item carries the compiled display setup binary (xz,
// then AES-256-CBC under a key every installation shares), its digests, the feature
// requirements of the export, one thumbnail per screen page, and the source setup file's
// hashes or the whole source sealed under a password.
//
// The binary's key gives no secrecy: any installation must take the binary out without a
// password. Only the embedded source is protected, by a key stretched from the password
// (PBKDF2-HMAC-SHA256) and authenticated encryption (AES-256-GCM).
#pragma once

#include "export/setup_exportpipeline.h"
#include "export/setup_exporttypes.h"

#include "storage_session.h"

#include "base/kelm_string.h"

#include <obsidia5/obsidia5.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Setup;

namespace lockedsetup {

// The stretching of a password; the count is stored with the sealed source.
inline constexpr std::uint32_t DefaultPasswordIterations = 600'000;
// Counts above this are refused when reading: a stored count must not buy a denial of service.
inline constexpr std::uint32_t MaxPasswordIterations = 10'000'000;

// Fixed values of the file format, the same in every installation and never to change: users
// name files by the checksum, and every installation reads every binary. Neither is a secret.
struct FormatSetting32
{
    const char* name;
    std::array<std::uint8_t, 32> value;
};
struct FormatSetting64
{
    const char* name;
    std::array<std::uint8_t, 64> value;
};
const FormatSetting32& imageKeySetting();
const FormatSetting64& checksumBlockSetting();

} // namespace lockedsetup

// MD5 of the fixed 64-byte block followed by the binary: 32 upper-case hex digits.
std::string setupBinaryChecksum(const std::vector<std::uint8_t>& binary);

// The export's reader of locked setups: verify and readRequirements over the store's item; a
// binary that fails its checks is extracted as nothing, the reason going to the log.
Display::LockedSetupReader& lockedSetupReader();

class LockedSetup
{
public:
    // Holds a new empty session without a locked-setup item; create() makes one.
    LockedSetup();
    // Shares the session and takes the first TID_SETUP child of its root, if any.
    explicit LockedSetup(const Obsidia5::Session& session);

    // A new empty session with one TID_SETUP item. Obsidia5::Exception "Failed to create
    // session" when the engine gives none.
    void create();

    // Writing, in this order.
    // One JPEG thumbnail per screen page at half the display's height; replaces earlier ones.
    void generateThumbnails(const std::shared_ptr<Setup>& setup);
    void setDisplayType(std::uint16_t type);
    void writeData(const std::vector<std::uint8_t>& binary);
    void writeRequirements(const Display::ExportedSetupInfo& info);
    void setSetupName(const std::string& nameUtf8);
    // Embeds the source file sealed under the password (UTF-8); iterations 1 to
    // MaxPasswordIterations, else kelm::InternalException.
    void write(const kelm::String& sourcePath, const std::string& passwordUtf8,
               std::uint32_t iterations = lockedsetup::DefaultPasswordIterations);
    // MD5 and SHA-1 of the source file only, read through mapped windows.
    void writeSourceHashes(const kelm::String& sourcePath);
    void setFileName(const kelm::String& name);
    // The engine's result of saving the session there; 0 is success.
    std::int32_t save(const kelm::String& path);
    const char* lastErrorString() const { return m_session.lastErrorString(); }

    // Reading.
    // The stored binary, decrypted, decompressed and checked; empty without a locked-setup
    // item or a salt. kelm::Exception "Could not verify setup data integrity (1)." / "(2).",
    // or kelm::LzmaException; binary is then empty.
    void verify(std::vector<std::uint8_t>& binary) const;
    std::vector<Display::FeatureRequirement> readRequirements() const;
    // Writes the embedded source to targetPath (through a temporary file in its folder, so a
    // failure leaves nothing there). kelm::Exception with the texts of the cases, or
    // kelm::LzmaException. A stored count above maxIterations is an unsupported scheme too.
    void read(const kelm::String& targetPath, const std::string& passwordUtf8,
              std::uint32_t maxIterations = lockedsetup::MaxPasswordIterations) const;
    bool hasEmbeddedSource() const;

    std::string setupName() const;
    std::string binarySha() const;
    std::string binaryChecksum() const;
    std::string sourceMd5() const;
    std::string sourceSha() const;
    kelm::String fileName() const;
    // 0 unless exactly two bytes are stored.
    std::uint16_t displayType() const;

    const Obsidia5::Session& session() const { return m_session; }
    OB5_Item item() const;
    // The source part; null when missing or detached.
    OB5_Item templateItem() const;

private:
    OB5_Item takeTemplate();

    Obsidia5::Session m_session;
    OB5_Item m_item = nullptr;
};
