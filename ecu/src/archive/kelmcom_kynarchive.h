// KynArchive: one KYN definition file in memory, read or written through transfers that serve
// both directions. The frame: a 64-byte header naming the version, from V3.31 a 32-byte keyed
// digest at offset 64, then the body. All integers little-endian, no padding anywhere.
#pragma once

#include "base/kelmcom_dataref.h"

#include "base/kelm_narrowcast.h"
#include "base/kelm_string.h"
#include "core/kelm_signal.h"
#include "data/kelm_archiveexception.h"
#include "data/kelm_numbervalue.h"
#include "system/kelm_atomicfile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kelmcom {

// Version indices: index n is V3.(n-1) for 1..14 and 16..35; 0 is V2.00; there is no V3.14
// (15) and V4.00 (65536) is never recognised.
constexpr int KynObsidiaVersion = -2;
constexpr int KynUnknownVersion = -1;
constexpr int KynV2_00 = 0;
constexpr int KynMissingV3_14 = 15;
constexpr int KynCurrentVersion = 35;   // V3.34
constexpr int KynV4_00 = 65536;

constexpr std::size_t KynHeaderSize = 64;
constexpr std::size_t KynHeaderTextLength = 19;
constexpr std::size_t KynSignatureOffset = 64;
constexpr std::size_t KynSignatureSize = 32;
constexpr std::size_t KynSignedBodyOffset = KynSignatureOffset + KynSignatureSize;

// The 19-character header text of an index, or null for an index without one.
const char* kynVersionHeader(int index) noexcept;
// The search order 0..14, 16..35; -1 after the last. nextKynVersion(-1) is the first.
int nextKynVersion(int index) noexcept;
// -2 for an Obsidia file ("OBSIDIA" first), the first index whose header text equals the first
// 19 bytes, else -1. Fewer than 19 bytes match nothing.
int parseKynVersionHeader(std::span<const std::uint8_t> header) noexcept;
constexpr bool kynUsesUtf8Strings(int index) noexcept { return index > 23; }
constexpr bool kynIsSigned(int index) noexcept { return index >= 32; }

// The definition key signs KYN files; only files signed with the same key verify. It is held
// process-wide and comes from the setting named here (32 hexadecimal digits).
inline constexpr const wchar_t* DefinitionKeySetting = L"kyn/definition_key";
constexpr std::size_t DefinitionKeySize = 16;
using DefinitionKey = std::array<std::uint8_t, DefinitionKeySize>;
// Installs a key from its 32 hexadecimal digits; an empty text restores the default. Anything
// else is refused with false and the key stays as it was.
bool setDefinitionKey(const kelm::String& hexDigits);
DefinitionKey definitionKey();

// The keyed digest over bytes 0..63 and 96..end; empty for fewer than 96 bytes.
std::vector<std::uint8_t> kynSignature(std::span<const std::uint8_t> file);

// "KYN file version not supported (%1)" with the header text or the cleaned header bytes.
class KynArchiveVersionNotSupportedException : public kelm::ArchiveException
{
public:
    explicit KynArchiveVersionNotSupportedException(const kelm::String& version);
};

class KynArchiveObsidiaNotSupportedException : public kelm::ArchiveException
{
public:
    KynArchiveObsidiaNotSupportedException();
};

// "KYN verification failed"
class KynArchiveSignatureException : public kelm::ArchiveException
{
public:
    KynArchiveSignatureException();
};

// The cleaned text of an unrecognised header: its first 63 bytes as characters, non-printable
// ones as spaces, trimmed.
kelm::String kynHeaderDisplayText(std::span<const std::uint8_t> header);

class KynArchive final : public kelm::NumberArchive
{
public:
    // Mode bits; an archive is opened either for reading or for writing.
    static constexpr std::uint32_t Reading = 1;
    static constexpr std::uint32_t Writing = 2;
    // Identity-only read: the signature is not checked.
    static constexpr std::uint32_t IdentityOnly = 4;

    static constexpr std::uint32_t MaxModernStringLength = 1u << 27;

    // Opens path in mode (see open).
    KynArchive(const kelm::String& path, std::uint32_t mode);
    // A reading archive over bytes in memory, with no file behind it.
    explicit KynArchive(std::vector<std::uint8_t> bytes, std::uint32_t mode = Reading);
    // A writing archive in memory; finish gives its bytes.
    KynArchive();
    // Closes, except while an exception that began after construction unwinds: then the
    // temporary file of a write is removed and any old file stays as it was.
    ~KynArchive() override;
    KynArchive(const KynArchive&) = delete;
    KynArchive& operator=(const KynArchive&) = delete;

    // Reading loads the whole file ("Failed to open file '%0'", files of 4 GiB or more are
    // refused). Writing creates a temporary file beside the target, which close commits.
    void open(const kelm::String& path, std::uint32_t mode);
    // A write signs a signed version over the finished buffer (when it begins with the
    // version's header), writes it in one go and commits; then the buffer is emptied. A
    // reading archive just forgets its bytes.
    void close();
    // The finished bytes of a writing archive in memory (signed as close signs); the archive
    // is closed afterwards.
    std::vector<std::uint8_t> finish();

    void readHeader();
    void writeHeader();
    std::vector<std::uint8_t> headerBytes();

    int version() const noexcept { return m_version; }
    // Also selects the string form; returns whether strings are UTF-8.
    bool setVersion(int index) noexcept;
    bool usesUtf8Strings() const noexcept { return m_utf8Strings; }
    std::uint32_t mode() const noexcept { return m_mode; }
    bool isReading() const noexcept { return (m_mode & Reading) != 0; }
    bool isLoading() const override { return isReading(); }
    const kelm::String& path() const noexcept { return m_path; }

    std::uint32_t position() const noexcept { return m_position; }
    void setPosition(std::uint32_t position) noexcept { m_position = position; }
    std::span<const std::uint8_t> data() const noexcept;

    // Past the end throws ArchiveReadFailException and leaves the position.
    void read(void* destination, std::size_t length) override;
    void write(const void* source, std::size_t length) override;

    void transfer8(std::uint8_t& value);
    void transfer8(std::int8_t& value);
    void transfer8(bool& value);
    void transfer16(std::uint16_t& value) override;
    void transfer16(std::int16_t& value);
    void transfer32(std::uint32_t& value) override;
    void transfer32(std::int32_t& value);
    void transfer64(std::uint64_t& value) override;
    void transfer64(std::int64_t& value);
    void transfer64(double& value);
    void transferPair64(std::uint64_t& first, std::uint64_t& second);
    void transferPair64(double& first, double& second);

    kelm::String readString();
    void writeString(const kelm::String& text);
    void transferString(kelm::String& text);
    void transferUtf8Text(std::string& utf8);
    void transferFixedAnsiText(kelm::String& text, int width);
    void transferFixedOemText(kelm::String& text, int width);
    void transferPadding(std::size_t count);

    // A u32 count, then each element by transferElement(archive, element).
    template <typename T, typename TransferElement>
    void transferList(std::vector<T>& list, TransferElement transferElement)
    {
        std::uint32_t count = 0;
        if (isReading())
        {
            transfer32(count);
            // Every element takes at least one byte, so a count beyond the rest is corrupt.
            if (count > remaining())
                throw kelm::ArchiveReadFailException();
            // The list grows only by elements actually read: a forged count never allocates
            // more elements than the bytes that back them.
            list.clear();
            for (std::uint32_t i = 0; i < count; ++i)
                transferElement(*this, list.emplace_back());
            return;
        }
        count = kelm::narrow_cast<std::uint32_t>(list.size());
        transfer32(count);
        for (T& element : list)
            transferElement(*this, element);
    }
    void transferStringList(std::vector<kelm::String>& list);

    const kelm::Signal<const kelm::String&>& warningSignal() const noexcept { return m_warningSignal; }
    void warning(const kelm::String& text) override;

    // The stored signature equals the computed one (the position ends after the stored one).
    bool signatureMatches();
    std::vector<std::uint8_t> computeSignature() const;

    std::size_t remaining() const noexcept;

private:
    enum class Backing { File, Memory };

    void reset() noexcept;
    void verifySignature();
    void sign();
    void transferFixedText(kelm::String& text, int width, unsigned codePage);

    int m_version = KynCurrentVersion;
    std::uint32_t m_mode = 0;
    bool m_utf8Strings = true;
    kelm::String m_path;
    Backing m_backing = Backing::File;
    kelm::Signal<const kelm::String&> m_warningSignal;
    std::unique_ptr<kelm::AtomicFileWriter> m_writer;
    std::vector<std::uint8_t> m_data;
    std::uint32_t m_position = 0;
    std::string m_scratch;
    int m_uncaught = 0;
};

// Data references in the archive's version: the legacy 10 bytes up to V3.15, address and size
// (8 bytes) from V3.16, with the extension (10 bytes) from V3.32. Writing an extension below
// V3.32 warns and leaves it out of the record; the reference itself keeps it.
void writeDataRef(DataRef& ref, KynArchive& archive);
// The legacy five 16-bit words: address high byte, low byte, 1 for two bytes, 1, 1. Address
// bits above 15 are dropped; a size above 2 cannot be written.
void writeDataRefComCode(DataRef& ref, KynArchive& archive);

} // namespace kelmcom
