#include "archive/kelmcom_kynarchive.h"

#include "base/kelm_codepage.h"
#include "base/kelm_stringarg.h"
#include "codec/kelm_digest.h"
#include "system/kelm_filehandle.h"
#include "system/kelm_winapiexception.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <type_traits>

namespace kelmcom {

namespace {

constexpr const char* HeaderTexts[] = {
    "KELM INI File V2.00", "KELM INI File V3.00", "KELM INI File V3.01", "KELM INI File V3.02",
    "KELM INI File V3.03", "KELM INI File V3.04", "KELM INI File V3.05", "KELM INI File V3.06",
    "KELM INI File V3.07", "KELM INI File V3.08", "KELM INI File V3.09", "KELM INI File V3.10",
    "KELM INI File V3.11", "KELM INI File V3.12", "KELM INI File V3.13", nullptr,
    "KELM INI File V3.15", "KELM INI File V3.16", "KELM INI File V3.17", "KELM INI File V3.18",
    "KELM INI File V3.19", "KELM INI File V3.20", "KELM INI File V3.21", "KELM INI File V3.22",
    "KELM INI File V3.23", "KELM INI File V3.24", "KELM INI File V3.25", "KELM INI File V3.26",
    "KELM INI File V3.27", "KELM INI File V3.28", "KELM INI File V3.29", "KELM INI File V3.30",
    "KELM INI File V3.31", "KELM INI File V3.32", "KELM INI File V3.33", "KELM INI File V3.34",
};
static_assert(std::size(HeaderTexts) == KynCurrentVersion + 1);
constexpr const char* V4Header = "KELM INI File V4.00";
constexpr const char* ObsidiaMark = "OBSIDIA";

constexpr int V3_16 = 17;
constexpr int V3_32 = 33;
constexpr std::uint64_t MaxFileSize = std::uint64_t{1} << 32;

// Chosen once at random; only files signed with the same key verify, so it never changes.
constexpr DefinitionKey DefaultDefinitionKey = {0xc8, 0x9e, 0x55, 0x02, 0xa1, 0xd0, 0xd3, 0x69,
                                                0x42, 0x56, 0x64, 0x90, 0x5f, 0xf9, 0x6e, 0x99};

struct KeyHolder
{
    std::mutex mutex;
    DefinitionKey key = DefaultDefinitionKey;
};

KeyHolder& keyHolder()
{
    static KeyHolder holder;
    return holder;
}

int hexDigit(wchar_t ch) noexcept
{
    if (ch >= L'0' && ch <= L'9')
        return ch - L'0';
    if (ch >= L'a' && ch <= L'f')
        return ch - L'a' + 10;
    if (ch >= L'A' && ch <= L'F')
        return ch - L'A' + 10;
    return -1;
}

// Byte by byte, so the file's order holds whatever the host's is.
template <typename T>
void transferLittleEndian(KynArchive& archive, T& value)
{
    using Bits = std::make_unsigned_t<T>;
    std::uint8_t bytes[sizeof(T)];
    if (archive.isReading())
    {
        archive.read(bytes, sizeof bytes);
        Bits bits = 0;
        for (std::size_t i = sizeof(T); i-- > 0;)
            bits = static_cast<Bits>((bits << 8) | bytes[i]);
        value = static_cast<T>(bits);
        return;
    }
    auto bits = static_cast<Bits>(value);
    for (std::uint8_t& byte : bytes)
    {
        byte = static_cast<std::uint8_t>(bits & 0xFF);
        bits = static_cast<Bits>(bits >> 8);
    }
    archive.write(bytes, sizeof bytes);
}

} // namespace

const char* kynVersionHeader(int index) noexcept
{
    if (index == KynV4_00)
        return V4Header;
    if (index < 0 || index > KynCurrentVersion)
        return nullptr;
    return HeaderTexts[index];
}

int nextKynVersion(int index) noexcept
{
    if (index < 0)
        return 0;
    if (index == 14)
        return 16;
    if (index >= KynCurrentVersion)
        return KynUnknownVersion;
    return index + 1;
}

int parseKynVersionHeader(std::span<const std::uint8_t> header) noexcept
{
    const std::size_t markLength = std::strlen(ObsidiaMark);
    if (header.size() >= markLength && std::memcmp(header.data(), ObsidiaMark, markLength) == 0)
        return KynObsidiaVersion;
    if (header.size() < KynHeaderTextLength)
        return KynUnknownVersion;
    for (int index = nextKynVersion(-1); index != KynUnknownVersion; index = nextKynVersion(index))
        if (std::memcmp(header.data(), kynVersionHeader(index), KynHeaderTextLength) == 0)
            return index;
    return KynUnknownVersion;
}

bool setDefinitionKey(const kelm::String& hexDigits)
{
    DefinitionKey key = DefaultDefinitionKey;
    if (!hexDigits.empty())
    {
        if (hexDigits.length() != 2 * DefinitionKeySize)
            return false;
        for (std::size_t i = 0; i < DefinitionKeySize; ++i)
        {
            const int high = hexDigit(hexDigits[2 * i]);
            const int low = hexDigit(hexDigits[2 * i + 1]);
            if (high < 0 || low < 0)
                return false;
            key[i] = static_cast<std::uint8_t>(high << 4 | low);
        }
    }
    KeyHolder& holder = keyHolder();
    const std::lock_guard lock(holder.mutex);
    holder.key = key;
    return true;
}

DefinitionKey definitionKey()
{
    KeyHolder& holder = keyHolder();
    const std::lock_guard lock(holder.mutex);
    return holder.key;
}

std::vector<std::uint8_t> kynSignature(std::span<const std::uint8_t> file)
{
    if (file.size() < KynSignedBodyOffset)
        return {};
    const DefinitionKey key = definitionKey();
    kelm::KeyedSha256 digest(key.data(), key.size());
    digest.update(file.data(), KynSignatureOffset);
    digest.update(file.data() + KynSignedBodyOffset, file.size() - KynSignedBodyOffset);
    const auto result = digest.final();
    return {result.begin(), result.end()};
}

KynArchiveVersionNotSupportedException::KynArchiveVersionNotSupportedException(const kelm::String& version)
    : ArchiveException(kelm::translate(L"KYN file version not supported (%1)").arg(version))
{
}

KynArchiveObsidiaNotSupportedException::KynArchiveObsidiaNotSupportedException()
    : ArchiveException(kelm::translate(L"Obsidia based *.KELM definition files are no longer supported.  If you do "
                                       L"not have a KYN file, contact your supplier."))
{
}

KynArchiveSignatureException::KynArchiveSignatureException()
    : ArchiveException(kelm::translate(L"KYN verification failed"))
{
}

kelm::String kynHeaderDisplayText(std::span<const std::uint8_t> header)
{
    kelm::String text;
    for (std::size_t i = 0; i < std::min<std::size_t>(header.size(), KynHeaderSize - 1); ++i)
    {
        const std::uint8_t byte = header[i];
        text += (byte >= 0x20 && byte < 0x7F) ? static_cast<wchar_t>(byte) : L' ';
    }
    text.trimBoth();
    return text;
}

KynArchive::KynArchive(const kelm::String& path, std::uint32_t mode)
    : m_uncaught(std::uncaught_exceptions())
{
    open(path, mode);
}

KynArchive::KynArchive(std::vector<std::uint8_t> bytes, std::uint32_t mode)
    : m_mode((mode | Reading) & ~Writing), m_backing(Backing::Memory), m_data(std::move(bytes)),
      m_uncaught(std::uncaught_exceptions())
{
}

KynArchive::KynArchive() : m_mode(Writing), m_backing(Backing::Memory), m_uncaught(std::uncaught_exceptions())
{
}

KynArchive::~KynArchive()
{
    if (std::uncaught_exceptions() > m_uncaught)
    {
        // A write that failed half way never reaches its file.
        reset();
        return;
    }
    try
    {
        close();
    }
    catch (...)
    {
        // The failure has been logged by its exception; the old file stays as it was.
    }
}

void KynArchive::reset() noexcept
{
    m_writer.reset();
    m_data.clear();
    m_data.shrink_to_fit();
    m_position = 0;
}

void KynArchive::open(const kelm::String& path, std::uint32_t mode)
{
    close();
    m_backing = Backing::File;
    m_path = path;
    m_mode = mode;
    if (mode & Writing)
    {
        auto writer = std::make_unique<kelm::AtomicFileWriter>();
        if (const int error = writer->open(path); error != 0)
            throw kelm::WinApiException(kelm::translate(L"Failed to open file '%0'").arg(path), error);
        m_writer = std::move(writer);
        return;
    }
    kelm::FileHandle file(path, kelm::FileHandle::Read);
    const std::int64_t size = file.size();
    if (size < 0 || static_cast<std::uint64_t>(size) >= MaxFileSize)
        throw kelm::ArchiveException(kelm::translate(L"KYN file too large"));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!bytes.empty())
        file.read(bytes.data(), bytes.size());
    m_data = std::move(bytes);
}

void KynArchive::close()
{
    if ((m_mode & Writing) && m_writer)
    {
        sign();
        std::unique_ptr<kelm::AtomicFileWriter> writer = std::move(m_writer);
        std::vector<std::uint8_t> bytes = std::move(m_data);
        reset();
        if (const int error = writer->write(bytes.data(), bytes.size()); error != 0)
            throw kelm::ArchiveWriteFailException();
        if (const int error = writer->commit(); error != 0)
            throw kelm::ArchiveWriteFailException();
        return;
    }
    if (m_backing == Backing::File || !(m_mode & Writing))
        reset();
}

std::vector<std::uint8_t> KynArchive::finish()
{
    sign();
    std::vector<std::uint8_t> bytes = std::move(m_data);
    reset();
    return bytes;
}

void KynArchive::sign()
{
    // Signed over the finished buffer, so every file written here verifies on reading. Only a
    // whole file is signed: one that begins with its version's header.
    if (!kynIsSigned(m_version) || m_data.size() < KynSignedBodyOffset)
        return;
    const char* header = kynVersionHeader(m_version);
    if (!header || std::memcmp(m_data.data(), header, KynHeaderTextLength) != 0)
        return;
    const std::vector<std::uint8_t> signature = kynSignature(m_data);
    std::copy(signature.begin(), signature.end(), m_data.begin() + KynSignatureOffset);
}

void KynArchive::readHeader()
{
    m_position = 0;
    std::uint8_t header[KynHeaderSize];
    read(header, sizeof header);
    m_version = parseKynVersionHeader(header);
    if (m_version == KynObsidiaVersion)
        throw KynArchiveObsidiaNotSupportedException();
    if (m_version == KynUnknownVersion)
        throw KynArchiveVersionNotSupportedException(kynHeaderDisplayText(header));
    m_utf8Strings = kynUsesUtf8Strings(m_version);
    verifySignature();
    m_position = KynHeaderSize;
}

void KynArchive::writeHeader()
{
    const char* text = kynVersionHeader(m_version);
    if (!text)
        throw KynArchiveVersionNotSupportedException(kelm::String::Format(L"%d", m_version));
    std::uint8_t header[KynHeaderSize];
    std::memset(header, ' ', sizeof header);
    std::memcpy(header, text, KynHeaderTextLength);
    write(header, sizeof header);
}

std::vector<std::uint8_t> KynArchive::headerBytes()
{
    const std::uint32_t saved = m_position;
    std::vector<std::uint8_t> header(KynHeaderSize);
    m_position = 0;
    try
    {
        read(header.data(), header.size());
    }
    catch (...)
    {
        m_position = saved;
        throw;
    }
    m_position = saved;
    return header;
}

bool KynArchive::setVersion(int index) noexcept
{
    m_version = index;
    m_utf8Strings = kynUsesUtf8Strings(index);
    return m_utf8Strings;
}

std::span<const std::uint8_t> KynArchive::data() const noexcept
{
    return m_data;
}

std::size_t KynArchive::remaining() const noexcept
{
    return m_position < m_data.size() ? m_data.size() - m_position : 0;
}

void KynArchive::read(void* destination, std::size_t length)
{
    if (length > remaining())
        throw kelm::ArchiveReadFailException();
    if (length != 0)
        std::memcpy(destination, m_data.data() + m_position, length);
    m_position += static_cast<std::uint32_t>(length);
}

void KynArchive::write(const void* source, std::size_t length)
{
    const std::uint64_t end = std::uint64_t{m_position} + length;
    if (end >= MaxFileSize)
        throw kelm::ArchiveException(kelm::translate(L"KYN file too large"));
    const auto* bytes = static_cast<const std::uint8_t*>(source);
    // A position moved past the end leaves zeros between.
    if (m_position > m_data.size())
        m_data.resize(m_position);
    const std::size_t overlap = std::min<std::size_t>(length, m_data.size() - m_position);
    if (overlap != 0)
        std::memcpy(m_data.data() + m_position, bytes, overlap);
    if (overlap < length)
    {
        if (end > m_data.capacity())
            m_data.reserve(std::max<std::size_t>(2 * m_data.capacity(), end));
        // Appended without filling first: the common case of a writer.
        m_data.insert(m_data.end(), bytes + overlap, bytes + length);
    }
    m_position = static_cast<std::uint32_t>(end);
}

void KynArchive::transfer8(std::uint8_t& value) { transferLittleEndian(*this, value); }
void KynArchive::transfer8(std::int8_t& value) { transferLittleEndian(*this, value); }

void KynArchive::transfer8(bool& value)
{
    std::uint8_t byte = value ? 1 : 0;
    transfer8(byte);
    value = byte != 0;
}

void KynArchive::transfer16(std::uint16_t& value) { transferLittleEndian(*this, value); }
void KynArchive::transfer16(std::int16_t& value) { transferLittleEndian(*this, value); }
void KynArchive::transfer32(std::uint32_t& value) { transferLittleEndian(*this, value); }
void KynArchive::transfer32(std::int32_t& value) { transferLittleEndian(*this, value); }
void KynArchive::transfer64(std::uint64_t& value) { transferLittleEndian(*this, value); }
void KynArchive::transfer64(std::int64_t& value) { transferLittleEndian(*this, value); }

void KynArchive::transfer64(double& value)
{
    auto bits = std::bit_cast<std::uint64_t>(value);
    transfer64(bits);
    value = std::bit_cast<double>(bits);
}

void KynArchive::transferPair64(std::uint64_t& first, std::uint64_t& second)
{
    transfer64(first);
    transfer64(second);
}

void KynArchive::transferPair64(double& first, double& second)
{
    transfer64(first);
    transfer64(second);
}

kelm::String KynArchive::readString()
{
    const std::uint32_t start = m_position;
    std::uint32_t count = 0;
    transfer32(count);
    if (m_utf8Strings)
    {
        if (count > MaxModernStringLength)
        {
            m_position = start;
            throw kelm::ArchiveException(kelm::translate(L"Archive appears to be corrupted"));
        }
        if (count > remaining())
        {
            m_position = start;
            throw kelm::ArchiveReadFailException();
        }
        const auto* bytes = reinterpret_cast<const char*>(m_data.data() + m_position);
        m_position += count;
        return count == 0 ? kelm::String() : kelm::String::fromUtf8(bytes, count);
    }
    std::uint8_t wide = 0;
    try
    {
        transfer8(wide);
    }
    catch (...)
    {
        m_position = start;
        throw;
    }
    const std::uint64_t length = wide ? std::uint64_t{count} * 2 : count;
    if (length > remaining())
    {
        m_position = start;
        throw kelm::ArchiveReadFailException();
    }
    const auto* bytes = reinterpret_cast<const char*>(m_data.data() + m_position);
    m_position += static_cast<std::uint32_t>(length);
    if (length == 0)
        return {};
    const std::wstring text = kelm::codePageToWide(bytes, static_cast<std::size_t>(length),
                                                   wide ? kelm::CodePage::Utf16LE : kelm::CodePage::Windows1252);
    return kelm::String(text.data(), text.size());
}

void KynArchive::writeString(const kelm::String& text)
{
    if (m_utf8Strings)
    {
        // ASCII, the usual content, is its own UTF-8: encoded into the scratch buffer in place.
        const wchar_t* units = text.wc_str();
        const std::size_t length = text.length();
        m_scratch.resize(length);
        std::size_t i = 0;
        for (; i < length && static_cast<std::uint32_t>(units[i]) < 0x80; ++i)
            m_scratch[i] = static_cast<char>(units[i]);
        if (i < length)
            m_scratch = text.toUtf8();
        auto count = kelm::narrow_cast<std::uint32_t>(m_scratch.size());
        transfer32(count);
        write(m_scratch.data(), m_scratch.size());
        return;
    }
    // Writers use the narrow form only: one ANSI byte per character.
    m_scratch = kelm::wideToCodePage(text.wc_str(), text.length(), kelm::CodePage::Windows1252);
    auto count = kelm::narrow_cast<std::uint32_t>(m_scratch.size());
    std::uint8_t wide = 0;
    transfer32(count);
    transfer8(wide);
    write(m_scratch.data(), m_scratch.size());
}

void KynArchive::transferString(kelm::String& text)
{
    if (isReading())
        text = readString();
    else
        writeString(text);
}

void KynArchive::transferUtf8Text(std::string& utf8)
{
    if (isReading())
        utf8 = readString().toUtf8();
    else
        writeString(kelm::String::fromUtf8(utf8));
}

void KynArchive::transferFixedText(kelm::String& text, int width, unsigned codePage)
{
    if (width <= 0)
        return;
    const auto size = static_cast<std::size_t>(width);
    m_scratch.assign(size, '\0');
    if (isReading())
    {
        read(m_scratch.data(), size);
        const std::size_t end = std::min(m_scratch.find('\0'), size);
        const std::wstring wide = kelm::codePageToWide(m_scratch.data(), end, codePage);
        text = kelm::String(wide.data(), wide.size());
        return;
    }
    const std::string bytes = kelm::wideToCodePage(text.wc_str(), text.length(), codePage);
    std::memcpy(m_scratch.data(), bytes.data(), std::min(bytes.size(), size));
    write(m_scratch.data(), size);
}

void KynArchive::transferFixedAnsiText(kelm::String& text, int width)
{
    transferFixedText(text, width, kelm::CodePage::Windows1252);
}

void KynArchive::transferFixedOemText(kelm::String& text, int width)
{
    transferFixedText(text, width, kelm::CodePage::Oem437);
}

void KynArchive::transferPadding(std::size_t count)
{
    if (isReading())
    {
        if (count > remaining())
            throw kelm::ArchiveReadFailException();
        m_position += static_cast<std::uint32_t>(count);
        return;
    }
    m_scratch.assign(count, '\0');
    write(m_scratch.data(), count);
}

void KynArchive::transferStringList(std::vector<kelm::String>& list)
{
    transferList(list, [](KynArchive& archive, kelm::String& text) { archive.transferString(text); });
}

void KynArchive::warning(const kelm::String& text)
{
    m_warningSignal.emit(text);
}

void KynArchive::verifySignature()
{
    if (!kynIsSigned(m_version) || (m_mode & IdentityOnly))
        return;
    if (!signatureMatches())
        throw KynArchiveSignatureException();
}

bool KynArchive::signatureMatches()
{
    m_position = KynSignatureOffset;
    std::uint8_t stored[KynSignatureSize];
    read(stored, sizeof stored);
    const std::vector<std::uint8_t> computed = computeSignature();
    return computed.size() == KynSignatureSize && std::equal(computed.begin(), computed.end(), stored);
}

std::vector<std::uint8_t> KynArchive::computeSignature() const
{
    return kynSignature(data());
}

void writeDataRef(DataRef& ref, KynArchive& archive)
{
    if (archive.isReading())
    {
        if (archive.version() < V3_16)
        {
            writeDataRefComCode(ref, archive);
            return;
        }
        archive.transfer32(ref.address);
        archive.transfer32(ref.size);
        ref.extension = 0;
        if (archive.version() >= V3_32)
            archive.transfer16(ref.extension);
        return;
    }
    // The record drops an extension it cannot hold; the object written keeps its own.
    DataRef stored = ref;
    if (archive.version() < V3_32 && stored.extension != 0)
    {
        archive.warning(kelm::translate(L"Address extension can't be stored in KYN versions prior to 3.32"));
        stored.extension = 0;
    }
    if (archive.version() < V3_16)
    {
        writeDataRefComCode(stored, archive);
        return;
    }
    archive.transfer32(stored.address);
    archive.transfer32(stored.size);
    if (archive.version() >= V3_32)
        archive.transfer16(stored.extension);
}

void writeDataRefComCode(DataRef& ref, KynArchive& archive)
{
    std::uint16_t words[5] = {};
    if (archive.isReading())
    {
        for (std::uint16_t& word : words)
            archive.transfer16(word);
        ref.address = (std::uint32_t{words[0]} & 0xFF) << 8 | (words[1] & 0xFF);
        ref.size = words[2] != 0 ? 2 : 1;
        ref.extension = 0;
        return;
    }
    if (ref.size > 2)
        throw kelm::ArchiveException(
            kelm::translate(L"Cannot write old style com code for data references that are larger than 2 bytes"));
    words[0] = static_cast<std::uint16_t>((ref.address >> 8) & 0xFF);
    words[1] = static_cast<std::uint16_t>(ref.address & 0xFF);
    words[2] = ref.size == 2 ? 1 : 0;
    words[3] = 1;
    words[4] = 1;
    for (std::uint16_t& word : words)
        archive.transfer16(word);
}

} // namespace kelmcom
