#include "can/setup_protectedcandata.h"

#include "document/setup_node.h"

#include "storage_ids.h"
#include "storage_session.h"

#include <algorithm>
#include <exception>

std::uint16_t protectedCanDataFactor(std::uint64_t length, std::uint64_t position)
{
    return static_cast<std::uint16_t>(1 + ((length % 251) * 31 + (position % 251) * 17) % 251);
}

std::string scrambleProtectedCanData(std::string_view text)
{
    std::string stored;
    stored.reserve(text.size() * 2);
    for (std::size_t position = 0; position < text.size(); ++position) {
        const auto byte = static_cast<std::uint8_t>(text[position]);
        const auto unit = static_cast<std::uint16_t>(byte * protectedCanDataFactor(text.size(), position));
        stored.push_back(static_cast<char>(unit & 0xFF));
        stored.push_back(static_cast<char>(unit >> 8));
    }
    return stored;
}

std::string unscrambleProtectedCanData(std::string_view stored)
{
    const std::size_t length = stored.size() / 2;
    std::string text;
    text.reserve(length);
    for (std::size_t position = 0; position < length; ++position) {
        const auto unit = static_cast<std::uint16_t>(static_cast<std::uint8_t>(stored[position * 2]) |
                                                     static_cast<std::uint8_t>(stored[position * 2 + 1]) << 8);
        text.push_back(static_cast<char>((unit / protectedCanDataFactor(length, position)) & 0xFF));
    }
    return text;
}

void writeProtectedCanData(SetupItem& item, std::string_view text)
{
    if (text.empty()) {
        // An empty value reads as no data; a write of no bytes would store the declared size.
        item.deleteValue(VID_DATA);
        return;
    }
    const std::string stored = scrambleProtectedCanData(text);
    item.setValue(VID_DATA, stored.data(), stored.size());
}

std::optional<std::string> readProtectedCanData(OB5_Item root)
{
    if (root == nullptr)
        return std::nullopt;
    const OB5_Item item = OB5_find(root, TID_JQV_PROTECTED_CAN, 0, nullptr);
    if (item == nullptr || OB5_isItemDetached(item))
        return std::nullopt;
    const std::uint32_t size = OB5_getValueSize(item, VID_DATA);
    if (size == 0)
        return std::nullopt;
    std::string stored(size, '\0');
    const std::uint32_t read = OB5_getValue(item, VID_DATA, stored.data(), stored.size());
    if (read == 0)
        return std::nullopt;
    stored.resize(std::min<std::size_t>(read, stored.size()));
    return unscrambleProtectedCanData(stored);
}

std::optional<std::string> readProtectedCanDataFile(const kelm::String& path)
{
    try {
        // The session releases its reference on every way out.
        Obsidia5::Session session;
        const std::wstring file = path.ToStdWstring();
        Obsidia5::StorageLocation location{};
        location.kind = OB5_LOCATION_FILE;
        location.pointer = file.c_str();
        if (session.open(location) != OB5_OK)
            return std::nullopt;
        return readProtectedCanData(OB5_getRoot(session.handle()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
