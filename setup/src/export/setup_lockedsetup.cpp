/*
 * Writes and reads a store in which a setup item carries the encrypted binary and a child template
 * item carries requirements, file name, hashes and possibly the password-sealed source. Writing
 * the binary goes through digest, compression, padding and AES-CBC; verification undoes these
 * steps in reverse and compares digests on the way. The source takes a parallel path through
 * AES-GCM. Both items use the same value ids for salt, size and SHA digest, so the item decides
 * which payload a value describes. The class methods share one session and one item pointer, and
 * the writers of binary and template throw until create() or the session constructor has supplied
 * an item. The class and the export's reader object share the same free functions for reading
 * binary and requirements.
 */
#include "export/setup_lockedsetup.h"

#include "document/setup_setup.h"
#include "screens/setup_screen.h"
#include "screens/setup_screenpreviewmodel.h"

#include "storage_ids.h"
#include "storage_items.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "base/kelm_stringarg.h"
#include "cache/kelm_pngfile.h"
#include "codec/kelm_aes.h"
#include "codec/kelm_digest.h"
#include "codec/kelm_filehash.h"
#include "codec/kelm_lzma.h"
#include "data/kelm_stream.h"
#include "data/kelm_uuid.h"
#include "system/kelm_fileio.h"
#include "system/kelm_filename.h"
#include "system/kelm_fileops.h"
#include "text/kelm_hex.h"
#include "xml/kelm_parserdiagnostics.h"
#include "xml/kelm_versionrange.h"


#include <wx/image.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>

namespace lockedsetup {

// encryptImage and verifyStored both take the key from here, so writer and reader cannot disagree.
// The local static is built on first use and the reference stays valid until the program ends.
const FormatSetting32& imageKeySetting()
{
    static const FormatSetting32 setting{
        "locked_setup_image_key",
        {0xCC, 0x08, 0x37, 0xA7, 0x18, 0x7F, 0xCC, 0x2B, 0x43, 0xE5, 0xE2, 0xBD, 0xA1, 0x7A, 0x32, 0xC0,
         0x23, 0x9E, 0x3B, 0xD5, 0x93, 0x1C, 0x91, 0x45, 0xB1, 0xD5, 0xA3, 0x60, 0x6B, 0x34, 0xEA, 0xC1}};
    return setting;
}

// setupBinaryChecksum feeds these 64 bytes to MD5 ahead of the binary. That is exactly one MD5
// input block, so the binary itself starts on a block boundary.
const FormatSetting64& checksumBlockSetting()
{
    static const FormatSetting64 setting{
        "setup_binary_checksum_block",
        {0x77, 0x0D, 0x8E, 0xAA, 0x5E, 0xBF, 0xD0, 0x2A, 0x83, 0x46, 0x5A, 0xFD, 0x71, 0xD8, 0x40, 0xD6,
         0x24, 0xC1, 0x1C, 0x73, 0xA0, 0xB6, 0xBF, 0x7B, 0x41, 0x05, 0x21, 0x1A, 0xCA, 0x5A, 0xE7, 0xF5,
         0x9D, 0xE8, 0x73, 0x47, 0xCF, 0xEC, 0xF8, 0x10, 0xEE, 0x4E, 0xFE, 0xF7, 0x58, 0x7D, 0x45, 0x35,
         0x59, 0x4F, 0x1B, 0x21, 0x81, 0x8C, 0x61, 0x2E, 0x6D, 0xEB, 0x0C, 0xBE, 0xD6, 0x9E, 0x84, 0x23}};
    return setting;
}

} // namespace lockedsetup

namespace {

using Bytes = std::vector<std::uint8_t>;

// 32 digits and a zero byte make 33. readSalt treats a larger value as the hyphenated form, which
// takes 36 characters and a zero byte.
constexpr std::size_t PackedSaltStored = kelm::Uuid::PackedLength + 1;

// The text is also the key for the translation lookup. Because this never returns, callers may use
// a checked value, such as the salt, right after the check without an else branch.
[[noreturn]] void fail(const wchar_t* text)
{
    throw kelm::Exception(kelm::translate(text));
}

// Callers that store a digest in a fixed case pass the result through upper(), and comparisons go
// through sameDigest, so nothing depends on the case the hex helper produces.
std::string sha1Hex(const std::uint8_t* bytes, std::size_t size)
{
    kelm::Sha1 sha;
    sha.update(bytes, size);
    const kelm::Sha1::Digest digest = sha.final();
    return kelm::BytesToHexString(digest.data(), digest.size());
}

std::string upper(std::string text)
{
    // The lambda takes unsigned char because toupper is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Stored digests may be in either case.
bool sameDigest(const std::string& stored, const std::string& computed)
{
    // An empty stored digest matches nothing, so a missing value fails the comparison instead of
    // passing it. "AB12" and "ab12" count as equal.
    return !stored.empty() && lower(stored) == lower(computed);
}

// Used for both the binary and the source. The size and the encryption that follow refer to this
// result, so VID_SIZE_64 holds a compressed length, not the length of the original.
Bytes compress(const std::uint8_t* bytes, std::size_t size)
{
    kelm::TConstMemRefStream in(bytes, static_cast<std::int64_t>(size));
    kelm::TDynamicMemStream out;
    kelm::LzmaOptions{3}.compress(in, out);
    return out.buffer();
}

Bytes decompress(const Bytes& bytes)
{
    kelm::TConstMemRefStream in(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    kelm::TDynamicMemStream out;
    kelm::lzmaDecompress(in, out);
    return out.buffer();
}

// Stores eight bytes, lowest first, whatever the byte order of the machine: 0x0102 becomes 02 01
// followed by six zeros.
void setU64(OB5_Item item, std::uint16_t vid, std::uint64_t value)
{
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    OB5_setValue(item, vid, bytes, sizeof bytes);
}

std::uint64_t getU64(OB5_Item item, std::uint16_t vid)
{
    std::uint8_t bytes[8] = {};
    // A size that cannot be read as exactly eight bytes comes back as 0, which callers cannot tell
    // from a stored zero.
    if (!Obsidia5::getValueExact(item, vid, bytes, sizeof bytes))
        return 0;
    std::uint64_t value = 0;
    // Starts at the highest byte, shifting the earlier ones up: 02 01 and six zeros give 0x0102
    // again.
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

void setData(OB5_Item item, const Bytes& bytes)
{
    // Value initialisation leaves the members that are not set below at zero.
    OB5_Location block{};
    block.kind = OB5_LOCATION_MEMORY;
    block.size = bytes.size();
    block.pointer = bytes.data();
    OB5_insertData(item, &block, 0);
}

// Stores the salt and returns the same value, so the one used for encryption is the one a reader
// will find. Each write gets a fresh salt, so the same content and password do not produce the
// same stored bytes twice. The data must be rewritten whenever this runs, since the old salt is
// replaced.
kelm::Uuid newSalt(OB5_Item item)
{
    const kelm::Uuid salt(kelm::Uuid::Create);
    const std::string packed = salt.toPacked();
    // Size 0: the text and its zero byte, 33 bytes.
    OB5_setValue(item, VID_UUID_STR, packed.c_str(), 0);
    return salt;
}

// Returns -1 for anything that is not a hex digit, including the zero byte, and readSalt relies on
// that to reject malformed text. 'b' and 'B' both give 11.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The packed form (32 digits and a zero byte), or the hyphenated form when more is stored.
std::optional<kelm::Uuid> readSalt(OB5_Item item)
{
    const std::uint32_t size = OB5_getValueSize(item, VID_UUID_STR);
    if (size == 0)
        return std::nullopt;
    // Anything longer than the packed form is left to the general UUID parser; text it refuses
    // counts as no salt.
    if (size > PackedSaltStored) {
        std::string text;
        if (!Obsidia5::getRawString(item, VID_UUID_STR, text))
            return std::nullopt;
        kelm::Uuid salt;
        if (!kelm::Uuid::parse(salt, text.c_str()))
            return std::nullopt;
        return salt;
    }
    char text[PackedSaltStored] = {};
    const std::uint32_t copied = OB5_getValue(item, VID_UUID_STR, text, sizeof text);
    // The closing zero byte is not required: 32 copied digits are enough, fewer are refused.
    if (copied < kelm::Uuid::PackedLength)
        return std::nullopt;
    kelm::Uuid salt;
    // Byte i comes from characters 2i and 2i + 1, in text order. The pair "a7" gives 10 * 16 + 7 =
    // 167.
    for (std::size_t i = 0; i < kelm::Uuid::Size; ++i) {
        const int high = hexDigit(text[2 * i]);
        const int low = hexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        salt.data()[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return salt;
}

// The image payload: xz, zero padding to whole blocks, AES-256-CBC with the salt as IV.
Bytes encryptImage(const Bytes& compressed, const kelm::Uuid& salt)
{
    constexpr std::size_t Block = kelm::AesContext::BlockLength;
    Bytes padded = compressed;
    // Rounds up to whole 16-byte blocks: 100 bytes become 115 / 16 * 16 = 112, and 96 stay 96. The
    // padding does not record its own length, so the reader needs the separately stored compressed
    // size to cut it off.
    padded.resize((compressed.size() + Block - 1) / Block * Block, 0);
    kelm::AesContext context;
    kelm::aesInit(context, lockedsetup::imageKeySetting().value,
                  std::span<const std::uint8_t, Block>(salt.data(), Block), 1);
    // Encrypts in place; input and output are the same buffer.
    kelm::aesCbcEncrypt(context, padded, padded, padded.size());
    return padded;
}

// The password key; wiped when it goes.
struct PasswordKey
{
    // The whole cost of the iterations is paid here, on each construction. The same password, salt
    // and count always give the same key, which is how read() arrives at the key write() used.
    PasswordKey(const std::string& passwordUtf8, const kelm::Uuid& salt, std::uint32_t iterations)
    {
        kelm::pbkdf2HmacSha256(
            std::span(reinterpret_cast<const std::uint8_t*>(passwordUtf8.data()), passwordUtf8.size()),
            std::span(salt.data(), kelm::Uuid::Size), iterations, bytes);
    }
    // With copying deleted there is no implicit move either, so the key stays in this one object
    // until the destructor wipes it.
    PasswordKey(const PasswordKey&) = delete;
    PasswordKey& operator=(const PasswordKey&) = delete;
    ~PasswordKey() { kelm::wipeBytes(bytes.data(), bytes.size()); }

    std::array<std::uint8_t, kelm::AesGcm::KeyLength> bytes{};
};

// Stored expressions are outside text: a bad one matches nothing instead of throwing.
class QuietReporter final : public kelm::parsers::Reporter
{
public:
    void report(const kelm::parsers::Token&) override {}
};

// The buffer is one byte larger than a valid flag, so a longer stored value does not pass for a
// one-byte one. Missing or wrongly sized values read as false.
bool storedFlag(OB5_Item item)
{
    std::uint8_t bytes[2] = {};
    return OB5_getValue(item, VID_BOOL, bytes, sizeof bytes) == 1 && bytes[0] != 0;
}

// Collects the items in index order, skipping detached ones, so requirements and their rules come
// back in the order of the store.
std::vector<OB5_Item> attachedChildren(OB5_Item item, std::uint16_t tid)
{
    std::vector<OB5_Item> children;
    const std::int32_t count = OB5_getItemCount(item, tid);
    for (std::int32_t i = 0; i < count; ++i) {
        const OB5_Item child = OB5_getItem(item, tid, i);
        if (child != nullptr && !OB5_isItemDetached(child))
            children.push_back(child);
    }
    return children;
}

// Accepts a null setup, so callers can pass the result of item() unchecked. Only the first
// template child is considered; if that one is detached the answer is null.
OB5_Item attachedTemplate(OB5_Item setup)
{
    if (setup == nullptr || OB5_isItemDetached(setup))
        return nullptr;
    const OB5_Item found = Obsidia5::firstChild(setup, TID_EXPORT_TEMPLATE);
    return found != nullptr && !OB5_isItemDetached(found) ? found : nullptr;
}

// A null item gives an empty string, which lets the getters work on an object that has no setup or
// template item yet.
std::string storedText(OB5_Item item, std::uint16_t vid)
{
    if (item == nullptr)
        return {};
    return Obsidia5::getUtf8(item, vid);
}

} // namespace

std::string setupBinaryChecksum(const std::vector<std::uint8_t>& binary)
{
    kelm::Md5 md5;
    const auto& block = lockedsetup::checksumBlockSetting().value;
    md5.update(block.data(), block.size());
    md5.update(binary.data(), binary.size());
    return kelm::Md5::toText(md5.final()).toUtf8();
}

LockedSetup::LockedSetup() = default;

LockedSetup::LockedSetup(const Obsidia5::Session& session)
    : m_session(session)
{
    m_item = Obsidia5::firstChild(OB5_getRoot(m_session.handle()), TID_SETUP);
}

void LockedSetup::create()
{
    // The old item pointer belongs to the session being reset, so it is replaced at once. If no
    // item can be made it becomes null and item() reports none.
    m_session.reset();
    m_item = Obsidia5::appendItem(OB5_getRoot(m_session.handle()), TID_SETUP);
    if (m_item == nullptr)
        throw Obsidia5::Exception("Failed to create session");
}

// Detachment is tested on every call because the session can be shared and the item may be removed
// after the pointer was taken. Methods should start from here and not from m_item.
OB5_Item LockedSetup::item() const
{
    return m_item != nullptr && !OB5_isItemDetached(m_item) ? m_item : nullptr;
}

OB5_Item LockedSetup::templateItem() const
{
    return attachedTemplate(item());
}

// Finds the template or creates it, so requirements, source, hashes and file name all land on the
// same item whichever is written first. Without a setup item it throws.
OB5_Item LockedSetup::takeTemplate()
{
    if (const OB5_Item found = templateItem())
        return found;
    const OB5_Item setup = item();
    if (setup == nullptr)
        throw kelm::InternalException(kelm::String(L"LockedSetup: no locked-setup item"));
    const OB5_Item made = Obsidia5::appendItem(setup, TID_EXPORT_TEMPLATE);
    if (made == nullptr)
        throw kelm::InternalException(kelm::String(L"LockedSetup: cannot add the source part"));
    return made;
}

void LockedSetup::generateThumbnails(const std::shared_ptr<Setup>& setup)
{
    const OB5_Item target = item();
    if (target == nullptr || !setup)
        return;
    // Removes the earlier thumbnails first, otherwise a second call would add a second set.
    OB5_deleteItems(target, TID_SCREEN_PAGES);
    // wxImage can only save as JPEG once the handler for that format is registered.
    kelm::EnsureImageHandlers();
    ScreenPreviewModel previews;
    previews.setSetup(setup);
    // A display height of 1080 gives previews 540 high; a fraction is dropped.
    const int height = static_cast<int>(setup->displayDefinition().height / 2);
    Screen* const screen = screenOf(*setup);
    const int rows = static_cast<int>(previews.rows().size());
    for (int row = 0; row < rows; ++row) {
        previews.renderPreview(row, height);
        const wxImage image = previews.preview(row);
        // A row without a usable preview of the requested height is skipped, and the remaining
        // rows still get theirs.
        if (!image.IsOk() || image.GetHeight() != height)
            continue;
        wxMemoryOutputStream stream;
        if (!image.SaveFile(stream, wxBITMAP_TYPE_JPEG))
            continue;
        Bytes jpeg(stream.GetSize());
        stream.CopyTo(jpeg.data(), jpeg.size());
        // The row index is only a position in the preview list; the page number comes from the row
        // and is what identifies the page in the store and on the screen.
        const std::int32_t number = previews.rows()[static_cast<std::size_t>(row)]->pageNumber;
        const OB5_Item thumbnail = Obsidia5::appendItem(target, TID_SCREEN_PAGES);
        if (thumbnail == nullptr)
            continue;
        const std::uint16_t stored = static_cast<std::uint16_t>(number);
        OB5_setValue(thumbnail, VID_IDNUM, &stored, sizeof stored);
        setData(thumbnail, jpeg);
        // The thumbnail is already stored here, so a missing screen or page costs only its tags
        // and name.
        if (screen == nullptr)
            continue;
        const kelm::RCPtr<SetupItemImpl> page = screen->page(number);
        const OB5_Item pageItem = page ? page->storageItem() : nullptr;
        if (pageItem == nullptr)
            continue;
        std::wstring text;
        // Tags are written even when the page has none, as empty text, while the name is written
        // only when the page has one.
        Obsidia5::getUtf16(pageItem, VID_TAGS, text);
        OB5_setUtf16(thumbnail, VID_TAGS, text.c_str());
        if (Obsidia5::getUtf16(pageItem, VID_NAME, text))
            OB5_setUtf16(thumbnail, VID_NAME, text.c_str());
    }
}

// Does nothing without a setup item. The two bytes written here are the exact size displayType()
// insists on.
void LockedSetup::setDisplayType(std::uint16_t type)
{
    if (const OB5_Item target = item())
        OB5_setValue(target, VID_DISPLAY_TYPE, &type, sizeof type);
}

void LockedSetup::writeData(const std::vector<std::uint8_t>& binary)
{
    const OB5_Item target = item();
    if (target == nullptr)
        throw kelm::InternalException(kelm::String(L"LockedSetup: no locked-setup item"));
    // Digest of the uncompressed binary, which verifyStored compares last, after decompression.
    OB5_setUtf8(target, VID_SHA_DIGEST, upper(sha1Hex(binary.data(), binary.size())).c_str());
    OB5_setUtf8(target, VID_RAW_MD5, setupBinaryChecksum(binary).c_str());
    const Bytes compressed = compress(binary.data(), binary.size());
    // Digest of the compressed bytes before padding, which lets a reader detect a bad decryption
    // before it starts decompressing.
    OB5_setUtf8(target, VID_VARSTR, sha1Hex(compressed.data(), compressed.size()).c_str());
    // The size is taken before padding as well: for 100 compressed bytes stored as 112, this holds
    // 100.
    setU64(target, VID_SIZE_64, compressed.size());
    const kelm::Uuid salt = newSalt(target);
    setData(target, encryptImage(compressed, salt));
}

void LockedSetup::writeRequirements(const Display::ExportedSetupInfo& info)
{
    const OB5_Item source = takeTemplate();
    // Old requirements are dropped, so the call replaces the list. Each requirement becomes a
    // feature item with its name and default, and each of its rules a group item below it with a
    // version expression and a result; requirementsStored reads this same layout.
    OB5_deleteItems(source, TID_FEATURE);
    for (const Display::FeatureRequirement& requirement : info.featureRequirements) {
        const OB5_Item feature = Obsidia5::appendItem(source, TID_FEATURE);
        if (feature == nullptr)
            continue;
        OB5_setUtf16(feature, VID_NAME, requirement.text.toStdWString().c_str());
        const std::uint8_t byDefault = requirement.supportedByDefault ? 1 : 0;
        OB5_setValue(feature, VID_BOOL, &byDefault, 1);
        for (const FirmwareFeatureRule& rule : requirement.rules) {
            const OB5_Item group = Obsidia5::appendItem(feature, TID_GROUP);
            if (group == nullptr)
                continue;
            OB5_setUtf8(group, VID_VERSION_EXPR, rule.range.text().c_str());
            const std::uint8_t supported = rule.result ? 1 : 0;
            OB5_setValue(group, VID_BOOL, &supported, 1);
        }
    }
}

void LockedSetup::setSetupName(const std::string& nameUtf8)
{
    if (const OB5_Item target = item())
        OB5_setUtf8(target, VID_SETUP_NAME, nameUtf8.c_str());
}

void LockedSetup::write(const kelm::String& sourcePath, const std::string& passwordUtf8, std::uint32_t iterations)
{
    // Checked before any file is read or item touched. read() applies the same upper limit, so a
    // count accepted here can be read back with the default limit.
    if (iterations == 0 || iterations > lockedsetup::MaxPasswordIterations)
        throw kelm::InternalException(kelm::String(L"LockedSetup: iteration count out of range"));
    std::vector<char> file;
    kelm::ReadWholeFile(sourcePath, file);
    const auto* const bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    const OB5_Item source = takeTemplate();
    // Both digests cover the plain file, so they can be read without the password and are the same
    // ones writeSourceHashes stores for that file.
    OB5_setUtf8(source, VID_SHA_DIGEST, upper(sha1Hex(bytes, file.size())).c_str());
    kelm::Md5 md5;
    md5.update(bytes, file.size());
    OB5_setUtf8(source, VID_FILE_MD5, kelm::Md5::toText(md5.final()).toUtf8().c_str());
    const Bytes compressed = compress(bytes, file.size());
    const kelm::Uuid salt = newSalt(source);
    const PasswordKey key(passwordUtf8, salt, iterations);
    // The tag is the password check: a digest of the compressed bytes would only help guessing.
    OB5_deleteValue(source, VID_VARSTR);
    // This is the length before sealing. read() compares it with what comes out of the decryption,
    // not with the stored data.
    setU64(source, VID_SIZE_64, compressed.size());
    // The count must be stored beside the salt, because read() needs both to derive the same key.
    OB5_setValue(source, VID_LONG_COUNT, &iterations, sizeof iterations);
    setData(source, kelm::aesGcmSeal(key.bytes, compressed));
}

// Sets only the two hashes. A template made this way has no data, so hasEmbeddedSource() is false
// and read() refuses it, while sourceMd5() and sourceSha() still answer.
void LockedSetup::writeSourceHashes(const kelm::String& sourcePath)
{
    const kelm::Md5::Digest md5 = kelm::FileHash<kelm::Md5>(sourcePath);
    const kelm::Sha1::Digest sha = kelm::FileHash<kelm::Sha1>(sourcePath);
    const OB5_Item source = takeTemplate();
    OB5_setUtf8(source, VID_FILE_MD5, kelm::HexString16(md5.data()).toUtf8().c_str());
    OB5_setUtf8(source, VID_SHA_DIGEST, kelm::HexString20(sha.data()).toUtf8().c_str());
}

// Creates the template when there is none, and throws without a setup item, unlike setSetupName,
// which then does nothing.
void LockedSetup::setFileName(const kelm::String& name)
{
    OB5_setUtf16(takeTemplate(), VID_FILE_NAME, name.toStdWString().c_str());
}

std::int32_t LockedSetup::save(const kelm::String& path)
{
    return m_session.saveToFile(path.toStdWString());
}

namespace {

void verifyStored(OB5_Item source, std::vector<std::uint8_t>& binary)
{
    // Cleared first and assigned only at the end, so the caller never keeps old or unchecked
    // bytes, whether this returns early or throws.
    binary.clear();
    if (source == nullptr || OB5_isItemDetached(source))
        return;
    const std::string expected = Obsidia5::getUtf8(source, VID_SHA_DIGEST);
    const std::uint64_t length = getU64(source, VID_SIZE_64);
    const std::optional<kelm::Uuid> salt = readSalt(source);
    // No salt means there is no binary to read, which is an empty result and not an error.
    if (!salt)
        return;
    Bytes data = Obsidia5::getBytes(source, VID_DATA);
    constexpr std::size_t Block = kelm::AesContext::BlockLength;
    // The writer stores whole blocks only, and never fewer bytes than it announces.
    if (data.size() % Block != 0 || length > data.size())
        fail(L"Could not verify setup data integrity (1).");
    kelm::AesContext context;
    kelm::aesInit(context, lockedsetup::imageKeySetting().value,
                  std::span<const std::uint8_t, Block>(salt->data(), Block), 1);
    // AES decryption needs its own form of the key schedule, so this must come after the key is
    // set and before the first block is decrypted.
    kelm::aesPrepareDecryption(context);
    kelm::aesCbcDecrypt(context, data, data, data.size());
    // Cuts off the zero padding, for example 112 bytes back to 100. The length check above
    // guarantees that this only ever shrinks the buffer.
    data.resize(static_cast<std::size_t>(length));
    // This digest is optional and skipped when empty. The one after decompression is mandatory,
    // since sameDigest refuses an empty value.
    const std::string check = Obsidia5::getUtf8(source, VID_VARSTR);
    if (!check.empty() && !sameDigest(check, sha1Hex(data.data(), data.size())))
        fail(L"Could not verify setup data integrity (1).");
    Bytes plain = decompress(data);
    if (!sameDigest(expected, sha1Hex(plain.data(), plain.size())))
        fail(L"Could not verify setup data integrity (2).");
    binary = std::move(plain);
}

std::vector<Display::FeatureRequirement> requirementsStored(OB5_Item setup)
{
    std::vector<Display::FeatureRequirement> requirements;
    const OB5_Item source = attachedTemplate(setup);
    if (source == nullptr)
        return requirements;
    // Passed by address to each version expression parsed below, so it is declared outside the
    // loops and outlives them.
    QuietReporter quiet;
    for (const OB5_Item feature : attachedChildren(source, TID_FEATURE)) {
        Display::FeatureRequirement requirement;
        std::wstring text;
        // The result is not needed: a feature without a stored name is still returned, with empty
        // text and its rules.
        Obsidia5::getUtf16(feature, VID_NAME, text);
        requirement.text = kelm::String(text);
        requirement.supportedByDefault = storedFlag(feature);
        for (const OB5_Item group : attachedChildren(feature, TID_GROUP)) {
            FirmwareFeatureRule rule;
            rule.range = kelm::VersionRangeExpr(Obsidia5::getUtf8(group, VID_VERSION_EXPR), &quiet);
            rule.result = storedFlag(group);
            requirement.rules.push_back(std::move(rule));
        }
        requirements.push_back(std::move(requirement));
    }
    return requirements;
}

// Holds no state of its own; everything comes from the item passed in, so one shared instance can
// serve every caller.
class StoredLockedSetups final : public Display::LockedSetupReader
{
public:
    std::vector<std::uint8_t> extractBinary(OB5_Item lockedSetup) override
    {
        // The pipeline reports a binary it cannot extract in its own words; why goes to the log.
        std::vector<std::uint8_t> binary;
        // Turns a failed check into an empty binary and a log entry. LockedSetup::verify calls the
        // same function without this wrapper, so there the exception reaches the caller.
        try {
            verifyStored(lockedSetup, binary);
        } catch (const kelm::Exception& error) {
            binary.clear();
            if (const auto logger = kelm::logging::Logger::instance())
                logger->log(kelm::logging::Level::Error, error.message().toUtf8());
        }
        return binary;
    }
    std::vector<Display::FeatureRequirement> readRequirements(OB5_Item lockedSetup) override
    {
        return requirementsStored(lockedSetup);
    }
};

} // namespace

Display::LockedSetupReader& lockedSetupReader()
{
    static StoredLockedSetups reader;
    return reader;
}

void LockedSetup::verify(std::vector<std::uint8_t>& binary) const
{
    verifyStored(item(), binary);
}

std::vector<Display::FeatureRequirement> LockedSetup::readRequirements() const
{
    return requirementsStored(item());
}

void LockedSetup::read(const kelm::String& targetPath, const std::string& passwordUtf8,
                       std::uint32_t maxIterations) const
{
    const OB5_Item source = templateItem();
    if (source == nullptr)
        fail(L"Locked setup does not contain an embedded source setup.");
    const std::string expected = Obsidia5::getUtf8(source, VID_SHA_DIGEST);
    const std::uint64_t length = getU64(source, VID_SIZE_64);
    const std::optional<kelm::Uuid> salt = readSalt(source);
    if (!salt)
        fail(L"Could not read setup salt parameter.");
    // Tested before any password work, so a template with a salt but no data is reported as having
    // no source and not as a wrong password.
    if (OB5_valueHandle(source, VID_DATA) == nullptr)
        fail(L"Locked setup does not contain an embedded source setup.");
    // The stored count decides how long the key derivation takes, so it is bounded before the key
    // is made. A caller can only lower the limit: passing 20,000,000 still allows no more than
    // 10,000,000.
    std::uint32_t iterations = 0;
    if (!Obsidia5::getValueExact(source, VID_LONG_COUNT, &iterations, sizeof iterations) || iterations == 0
        || iterations > std::min(maxIterations, lockedsetup::MaxPasswordIterations))
        fail(L"Locked setup uses an unsupported protection scheme.");
    const Bytes sealed = Obsidia5::getBytes(source, VID_DATA);
    Bytes compressed;
    {
        // The inner block ends the key's life as soon as the data is open, so it is wiped before
        // decompression and file writing begin.
        const PasswordKey key(passwordUtf8, *salt, iterations);
        // Authentication fails in the same way for a wrong password and for altered data, so both
        // are reported with this message.
        if (!kelm::aesGcmOpen(key.bytes, sealed, compressed))
            fail(L"Invalid password.");
    }
    if (compressed.size() != length)
        fail(L"File appears to be corrupted (verificaton failure).");
    const Bytes plain = decompress(compressed);
    if (!sameDigest(expected, sha1Hex(plain.data(), plain.size())))
        fail(L"File appears to be corrupted (verificaton failure).");

    // Written beside the target and moved over it, so a failure leaves no partial file. The
    // temporary file is private to its owner; the source gets the rights of any new file.
    const std::filesystem::path target(targetPath.toStdWString());
    // A bare file name has no parent path, so the current folder is used. The temporary file has
    // to be in the target's own folder for the move to stay within one file system.
    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = std::filesystem::current_path();
    const kelm::String temporary = kelm::GenerateTemporaryFileName(kelm::String(L"ls"), kelm::String(folder.wstring()));
    // The move is tried only after a complete write. If either step fails, the temporary file is
    // deleted and the error names the target, not the temporary file.
    if (!kelm::WriteWholeFile(temporary, reinterpret_cast<const char*>(plain.data()), plain.size())
        || !kelm::FileMove(temporary, targetPath, true)) {
        kelm::FileDelete(temporary);
        throw kelm::Exception(kelm::translate(L"Failed to open file '%0'").arg(targetPath));
    }
}

// Tests only that data is stored. Whether it can be opened is known only after read() has tried a
// password.
bool LockedSetup::hasEmbeddedSource() const
{
    const OB5_Item source = templateItem();
    return source != nullptr && OB5_valueHandle(source, VID_DATA) != nullptr;
}

std::string LockedSetup::setupName() const
{
    return storedText(item(), VID_SETUP_NAME);
}

// Returns the digest as stored, without computing or comparing anything; verify() does the actual
// check.
std::string LockedSetup::binarySha() const
{
    return storedText(item(), VID_SHA_DIGEST);
}

std::string LockedSetup::binaryChecksum() const
{
    return storedText(item(), VID_RAW_MD5);
}

std::string LockedSetup::sourceMd5() const
{
    return storedText(templateItem(), VID_FILE_MD5);
}

std::string LockedSetup::sourceSha() const
{
    return storedText(templateItem(), VID_SHA_DIGEST);
}

kelm::String LockedSetup::fileName() const
{
    const OB5_Item source = templateItem();
    if (source == nullptr)
        return {};
    std::wstring text;
    Obsidia5::getUtf16(source, VID_FILE_NAME, text);
    return kelm::String(text);
}

std::uint16_t LockedSetup::displayType() const
{
    const OB5_Item source = item();
    if (source == nullptr)
        return 0;
    std::uint16_t value = 0;
    // Three bytes for a two-byte value: a longer stored value then gives a count other than 2 and
    // is refused instead of being cut short.
    std::uint8_t bytes[3] = {};
    if (OB5_getValue(source, VID_DISPLAY_TYPE, bytes, sizeof bytes) != 2)
        return 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}
