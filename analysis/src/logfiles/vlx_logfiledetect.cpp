/*
 * Decides a log file's kind from its content. A 64-byte head tells stores, compound files and one
 * further signature apart, and what is left is tested as comma-separated text. A store is opened
 * on the same stream and sorted by equipment, origin and whether it holds data. The origin names
 * are process-wide and sit behind a lock; until they are set, no store is classed as a partner's.
 */
#include "logfiles/vlx_logfiledetect.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_session.h"

#include "system/kelm_filestream.h"
#include "system/kelm_path.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace vlx {

namespace {

constexpr std::size_t HeadSize = 64;
constexpr std::size_t CommaTestLimit = 1048576;
constexpr char StoreMagic[] = "OBSIDIA";
constexpr char CompoundMagic[] = "KELM COMPOUND FILE";
constexpr std::size_t CompoundMagicOffset = 36;
constexpr std::uint32_t StreamedDescriptor = OB5_LOCATION_DESCRIPTOR | OB5_LOCATION_STREAMED;

struct Origins
{
    std::mutex lock;
    LogFileOrigins values;
};

Origins& origins()
{
    static Origins instance;
    return instance;
}

bool sameIgnoringCase(const std::string& left, const std::string& right)
{
    return kelm::String::fromUtf8(left).toLower() == kelm::String::fromUtf8(right).toLower();
}

// The last listed type from 1 to 33 other than EQUIP_EXTERNAL wins, but EQUIP_FQN_LOGGER ends the
// search at once wherever it stands. Zero means that no such type was listed.
std::uint16_t equipmentCodeOf(OB5_Item root)
{
    std::uint16_t code = 0;
    const std::int32_t count = OB5_getTypeList(root, nullptr, 0);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint16_t type = OB5_getTypeListItem(root, i);
        if (type == EQUIP_FQN_LOGGER)
            return type;
        if (type >= 1 && type <= 33 && type != EQUIP_EXTERNAL)
            code = type;
    }
    return code;
}

} // namespace

void setLogFileOrigins(const LogFileOrigins& values)
{
    Origins& all = origins();
    const std::lock_guard guard(all.lock);
    all.values = values;
}

LogFileOrigins logFileOrigins()
{
    Origins& all = origins();
    const std::lock_guard guard(all.lock);
    return all.values;
}

bool looksCommaSeparated(const std::uint8_t* bytes, std::size_t size) noexcept
{
    std::size_t lines = 0;
    std::size_t commaLines = 0;
    bool comma = false;
    for (std::size_t i = 0; i < size; ++i) {
        // The signed cast makes bytes from 0x80 on negative, so the single test below 32 rejects
        // them along with the control bytes.
        const auto byte = static_cast<std::int8_t>(bytes[i]);
        if (byte == 10) {
            ++lines;
            if (comma)
                ++commaLines;
            comma = false;
        } else if (byte == 44) {
            comma = true;
        } else if (byte < 32 && byte != 13 && byte != 9 && byte != 11) {
            return false;
        }
    }
    // Only lines ended by LF count, so a last line cut off at the read limit is left out. Of 129
    // lines, 65 must hold a comma: 130 > 129, whereas 64 give only 128.
    return lines > 128 && commaLines * 2 > lines;
}

void classifyLegacySession(LogFileKind& kind, OB5_Session session)
{
    const OB5_Item root = OB5_getRoot(session);
    kind.equipmentCode = equipmentCodeOf(root);
    // For these stores only the equipment code is filled in; the kind stays as the caller passed
    // it.
    if (kind.equipmentCode == 0 || kind.equipmentCode == EQUIP_FQN_LOGGER)
        return;

    const OB5_Item equipment =
        OB5_getItemCount(root, kind.equipmentCode) > 0 ? OB5_getItem(root, kind.equipmentCode, 0) : nullptr;
    std::uint32_t version = 0;
    // A value that is absent or of another size counts as version 0.
    if (OB5_getValue(root, VID_COMPATIBILITY_VERSION, &version, sizeof version) != sizeof version)
        version = 0;
    kind.compatibilityVersion = version;
    kind.noCompatibilityVersion = version == 0;
    kind.hasData = equipment && OB5_getItemCount(equipment, TID_DATA) > 0;

    const LogFileOrigins names = logFileOrigins();
    bool partner = false;
    if (OB5_getItemCount(root, TID_APP_ACCESS) > 0) {
        const OB5_Item access = OB5_getItem(root, TID_APP_ACCESS, 0);
        std::string identity;
        if (access && OB5_isItemDetached(access) == 0 && Obsidia5::getRawString(access, VID_UUID_STR, identity))
            partner = !names.partnerAppId.empty() && identity == names.partnerAppId;
    }
    kind.vendor.clear();
    if (equipment)
        Obsidia5::getUtf8(equipment, VID_VENDOR, kind.vendor);
    // The maker's own name is ruled out first, so a partner setting equal to it has no effect.
    if (!kind.vendor.empty() && !sameIgnoringCase(kind.vendor, names.ownVendor) && !names.partnerVendor.empty() &&
        sameIgnoringCase(kind.vendor, names.partnerVendor))
        partner = true;
    // The sum relies on the numbering of the constants: a partner's store without data gives 2 + 1
    // + 13 = 16, PartnerWithoutData.
    kind.kind = LogFileKind::OwnWithData + (partner ? 1 : 0) + (kind.hasData ? 0 : 13);
}

LogFileKind detectLogFileKind(const kelm::String& path)
{
    LogFileKind kind;
    kelm::TFileStream stream(path, kelm::FileHandle::Read | kelm::FileHandle::Share);
    std::uint8_t head[HeadSize];
    stream.read(head, sizeof head);

    if (std::memcmp(head, StoreMagic, 7) == 0) {
        // Reading the head moved the stream on, and the session works on the same handle. The
        // session is declared after the stream, so it is destroyed while that handle is still
        // open.
        stream.seek(0, 0);
        Obsidia5::Session session;
        OB5_Location location{};
        location.kind = StreamedDescriptor;
        location.handle = stream.handle().nativeHandle();
        // A store that cannot be opened stays Unrecognised instead of raising an error.
        if (session.open(location) == 0)
            classifyLegacySession(kind, session.handle());
        return kind;
    }
    if (std::memcmp(head + CompoundMagicOffset, CompoundMagic, sizeof CompoundMagic - 1) != 0) {
        if (std::memcmp(head, "EL-L", 4) == 0 || std::memcmp(head, "L-LE", 4) == 0) {
            kind.kind = LogFileKind::ITLog;
            return kind;
        }
        const auto size = static_cast<std::size_t>(std::max<std::int64_t>(stream.size(), 0));
        std::vector<std::uint8_t> text(std::min(size, CommaTestLimit));
        stream.seek(0, 0);
        stream.read(text.data(), text.size());
        if (looksCommaSeparated(text.data(), text.size()))
            kind.kind = LogFileKind::CommaSeparated;
        return kind;
    }
    // The extension only chooses between the three compound kinds; the content has already settled
    // that it is one.
    const kelm::String extension = kelm::LowerFileExtension(path);
    if (extension == kelm::String(L"jqvvlog"))
        kind.kind = LogFileKind::LegacyCompoundJqvv;
    else if (extension == kelm::String(L"bxqpclog"))
        kind.kind = LogFileKind::LegacyCompoundBxqpc;
    else
        kind.kind = LogFileKind::LegacyCompound;
    return kind;
}

} // namespace vlx
