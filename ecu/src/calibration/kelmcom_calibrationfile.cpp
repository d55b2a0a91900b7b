// Calibration files: the item tree a calibration is saved as, recognising the bytes of such a
// file, and loading one for a definition with every problem reported.
#include "calibration/kelmcom_calibration.h"

#include "identity/kelmcom_ecuidentity.h"
#include "model/kelmcom_logmap.h"
#include "model/kelmcom_region.h"

#include "base/kelm_stringarg.h"
#include "data/kelm_varianttext.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_path.h"
#include "xml/kelm_archivexml.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_session.h"

#include <obsidia5/obsidia5.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#ifndef SCREENMILL_VERSION_TEXT
#define SCREENMILL_VERSION_TEXT ""
#endif

namespace kelmcom {

namespace {

const wchar_t* const ProgramName = L"KELM Screen Mill";
const wchar_t* const VendorName = L"KELM";
constexpr std::size_t HeaderBytes = 256;
constexpr std::size_t MagicBytes = 9;

void note(std::vector<kelm::String>* messages, const kelm::String& text)
{
    if (messages)
        messages->push_back(text);
}

std::vector<kelm::String>* messageList(void* messages)
{
    return static_cast<std::vector<kelm::String>*>(messages);
}

bool attached(OB5_Item item)
{
    return item != nullptr && OB5_isItemDetached(item) == 0;
}

OB5_Item attachedChild(OB5_Item item, std::uint16_t tid)
{
    OB5_Item child = item ? Obsidia5::firstChild(item, tid) : nullptr;
    return attached(child) ? child : nullptr;
}

void setText(OB5_Item item, std::uint16_t vid, const kelm::String& text)
{
    OB5_setUtf16(item, vid, text.toStdWString().c_str());
}

void setU32(OB5_Item item, std::uint16_t vid, std::uint32_t value)
{
    OB5_setValue(item, vid, &value, sizeof value);
}

void insertData(OB5_Item item, const void* bytes, std::size_t size)
{
    OB5_Location block{};
    block.kind = OB5_LOCATION_MEMORY;
    block.size = size;
    block.pointer = bytes;
    if (size != 0 && OB5_insertData(item, &block, 0) != 0)
        throw kelm::Exception(kelm::translate(L"Failed to store calibration data"));
}

OB5_Item append(OB5_Item parent, std::uint16_t tid)
{
    OB5_Item item = Obsidia5::appendItem(parent, tid);
    if (!item)
        throw kelm::Exception(kelm::translate(L"Failed to store calibration data"));
    return item;
}

// An item's data block: the size it claims and the bytes actually stored, never more than
// claimed. A claim beyond the stored bytes does not match.
struct DataBlock
{
    bool present = false;
    std::uint32_t claimed = 0;
    std::vector<std::uint8_t> bytes;

    bool sizeIs(std::uint64_t size) const { return present && claimed == size && bytes.size() == size; }
};

DataBlock readData(OB5_Item item)
{
    DataBlock block;
    if (!attached(item))
        return block;
    bool found = false;
    block.claimed = Obsidia5::getU32Or(item, VID_DATA_SIZE, 0, &found);
    block.bytes = Obsidia5::getBytes(item, VID_DATA);
    block.present = found || !block.bytes.empty();
    if (block.bytes.size() > block.claimed)
        block.bytes.resize(block.claimed);
    return block;
}

std::size_t regionCount(const Kyn& document)
{
    return static_cast<std::size_t>(document.regions.size());
}

bool carriesData(const Region& region)
{
    return region.present && (region.regionKind <= 4 || region.regionKind == 6 || region.regionKind == 7);
}

// The storage data type of a number type, as calibrations store target elements.
std::uint8_t storageDataType(int type)
{
    static constexpr std::array<std::pair<int, std::uint8_t>, 16> Table{{
        {72, 0}, {68, 1}, {4, 3}, {132, 5}, {2, 7}, {130, 9}, {129, 10}, {1, 11},
        {8, 20}, {136, 22}, {3, 24}, {131, 26}, {34, 27}, {35, 28}, {36, 29}, {17, 35},
    }};
    for (const auto& [number, code] : Table)
        if (number == type)
            return code;
    return 255;
}

// "1000" for 0x1000: two, four, eight or sixteen digits by the value's size.
kelm::String linearText(std::uint64_t value)
{
    const int width = value < 0x100 ? 2 : value < 0x10000 ? 4 : value < 0x100000000ULL ? 8 : 16;
    const kelm::String text = kelm::String(L"%0").arg(static_cast<unsigned long long>(value), width, 16, L'0');
    return kelm::String(text.Upper());
}

void reportRanges(const AddressRangeSet& ranges, const wchar_t* text, std::vector<kelm::String>* messages)
{
    for (const AddressRangeSet::Entry& range : ranges.entries())
        note(messages, kelm::translate(text)
                           .arg(linearText(range.key()))
                           .arg(linearText(range.endKey()))
                           .arg(static_cast<unsigned long long>(range.size)));
}

} // namespace

// The bytes of one file to load: recognised, opened and asked for their identity.
class Calibration::FileReader
{
public:
    FileReader(const std::uint8_t* bytes, std::size_t length)
    {
        if (length < MagicBytes)
            throw BadCalibration(
                kelm::translate(L"Failed to read file - size is too small to be a valid calibration file: %0")
                    .arg(m_pathText));
        if (!bytes)
            throw BadCalibration(kelm::translate(L"Failed to read file header from \"%1\"").arg(m_pathText));
        m_header.assign(bytes, bytes + std::min(length, HeaderBytes));
        static constexpr char Magic[] = "obsidia v";
        isStorageFile = std::equal(Magic, Magic + MagicBytes, m_header.begin(), [](char a, std::uint8_t b) {
            return a == static_cast<char>(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
        });
        if (!isStorageFile)
            return;
        OB5_Location source{};
        source.kind = OB5_LOCATION_MEMORY;
        source.size = length;
        source.pointer = bytes;
        // The engine knows its header in one spelling only.
        static constexpr char Header[] = "OBSIDIA v";
        if (!std::equal(Header, Header + MagicBytes, bytes)) {
            m_copy.assign(bytes, bytes + length);
            std::copy(Header, Header + MagicBytes, m_copy.begin());
            source.pointer = m_copy.data();
        }
        const bool opened = m_session.open(source) == 0;
        if (opened)
            readIdentity();
        if (!opened || identity.object().empty())
            throw BadCalibration(
                kelm::translate(L"Failed to read ECU identity from \"%1\"").arg(m_pathText));
    }

    OB5_Item root() const { return OB5_getRoot(m_session.handle()); }
    const kelm::String& pathText() const noexcept { return m_pathText; }

    bool isStorageFile = false;
    EcuIdentity identity;

private:
    void readIdentity()
    {
        OB5_Item item = attachedChild(root(), TID_ROOT);
        if (!item)
            item = attachedChild(root(), TID_KYN_FILE);
        if (!item)
            return;
        const std::string json = Obsidia5::getUtf8(item, VID_LONG_VARSTR);
        if (!json.empty() && identity.parse(json))
            return;
        std::string name;
        if (!Obsidia5::getUtf8(item, VID_NAME, name))
            return;
        std::array<char, 5> version{};
        const std::uint32_t got = OB5_getValue(item, VID_VERSION, version.data(), version.size());
        const std::string versionText(version.data(), strnlen(version.data(), got));
        identity = EcuIdentity::fromNameAndVersion(kelm::String::fromUtf8(name), kelm::String::fromCodePage(1252, versionText));
    }

    kelm::String m_pathText{L"buffer"};
    std::vector<std::uint8_t> m_header;
    std::vector<std::uint8_t> m_copy;
    Obsidia5::Session m_session;
};

// Saving.

void Calibration::buildTree(Obsidia5::Session& session, std::vector<kelm::String>* messages)
{
    updateChecksums();
    session.reset();
    OB5_Item root = OB5_getRoot(session.handle());
    setText(root, VID_EDITOR_NAME, ProgramName);
    setText(root, VID_EDITOR_VERSION, kelm::String::fromUtf8(SCREENMILL_VERSION_TEXT));
    setText(root, VID_VENDOR, VendorName);
    setText(root, VID_SEMANTIC, L"cal");

    Kyn* document = m_definition.get();
    OB5_Item identity = append(root, TID_ROOT);
    if (document) {
        OB5_setUtf8(identity, VID_LONG_VARSTR, document->identity.toText().c_str());
        std::string name = document->ecuName.toUtf8();
        name.resize(std::min<std::size_t>(name.size(), Kyn::EcuNameWidth));
        OB5_setUtf8(identity, VID_NAME, name.c_str());
        std::array<char, Kyn::EcuVersionWidth> version{};
        const std::wstring wide = document->ecuVersion.toStdWString();
        for (std::size_t i = 0; i < version.size() && i < wide.size(); ++i)
            version[i] = static_cast<char>(wide[i] & 0xFF);
        OB5_setValue(identity, VID_VERSION, version.data(), version.size());
    }
    if (!m_templateText.empty())
        insertData(append(root, TID_TEMPLATE), m_templateText.data(), m_templateText.size());

    if (document)
        for (std::size_t i = 0; i < regionCount(*document); ++i) {
            const Region* region = document->regionAt(static_cast<int>(i));
            if (!region || !carriesData(*region))
                continue;
            OB5_Item item = append(root, TID_REGION);
            setText(item, VID_NAME, region->displayName(nullptr));
            setU32(item, VID_ADDRESS_32, region->start.address);
            setU32(item, VID_ADDRESS_EXTENSION, region->start.extension);
            setU32(item, VID_SIZE_32, region->size);
            OB5_Item data = append(item, TID_DATA);
            if (i >= m_regionData.size())
                continue;
            insertData(data, m_regionData[i].data(), m_regionData[i].size());
            const std::vector<std::uint8_t>& states = m_regionStates[i];
            std::vector<std::uint8_t> codes(states.size());
            std::transform(states.begin(), states.end(), codes.begin(),
                           [](std::uint8_t s) { return static_cast<std::uint8_t>(s & StateCodeMask); });
            insertData(append(item, TID_STATE), codes.data(), codes.size());
            insertData(append(item, TID_FLAGS), states.data(), states.size());
        }

    if (!m_userScalarText.empty())
        setText(append(root, TID_USER_SCALAR), VID_LONG_VARSTR, m_userScalarText);

    if (!m_logMapData.empty()) {
        if (m_logMapData.size() > std::numeric_limits<std::uint16_t>::max())
            throw kelm::Exception(kelm::translate(L"Too many log maps to save: %0")
                                      .arg(static_cast<unsigned long long>(m_logMapData.size())));
        std::vector<LogMap*> order;
        if (document)
            for (const auto& item : document->logMaps)
                if (LogMap* logMap = item->asLogMap())
                    order.push_back(logMap);
        for (const auto& [logMap, record] : m_logMapData)
            if (std::find(order.begin(), order.end(), logMap) == order.end())
                order.push_back(logMap);
        for (LogMap* logMap : order) {
            try {
                const LogMapData* record = logMapData(logMap);
                OB5_Item item = append(root, TID_LOG);
                setText(item, VID_NAME, logMap->displayName(nullptr));
                kelm::ArchiveXml archive(kelm::Archive::Save);
                {
                    const kelm::ArchiveElement element(archive, L"logmap");
                    logMap->serializeArchive(archive);
                }
                kelm::String xml;
                archive.toString(xml, false);
                if (!xml.empty())
                    setText(item, VID_LONG_VARSTR, xml);
                if (!record)
                    continue;
                if (!record->cells.empty())
                    insertData(append(item, TID_DATA), record->cells.data(),
                               record->cells.size() * sizeof(LogMapCellData));
                if (!record->cellStates.empty())
                    insertData(append(item, TID_STATE), record->cellStates.data(), record->cellStates.size());
                if (logMap->target()) {
                    OB5_Item mod = append(item, TID_MOD_MAP);
                    OB5_Item targets = append(mod, TID_DATA);
                    const std::uint8_t type = storageDataType(record->targetType);
                    OB5_setValue(targets, VID_DATA_TYPE, &type, 1);
                    insertData(targets, record->targets.data(), record->targets.size());
                    if (!record->modCounters.empty())
                        insertData(append(mod, TID_STATE), record->modCounters.data(),
                                   record->modCounters.size() * sizeof(std::int32_t));
                }
            } catch (const kelm::Exception& failure) {
                note(messages, kelm::String::fromUtf8(failure.what()));
            }
        }
    }

    if (!m_notes.empty()) {
        OB5_Item notes = append(root, TID_NOTES);
        const std::uint8_t utf8 = 1;
        OB5_setValue(notes, VID_UTF8_ENCODED, &utf8, 1);
        const std::string text = m_notes.toUtf8();
        insertData(notes, text.c_str(), text.size() + 1);
    }
    for (const StringPair& entry : m_outputNames) {
        OB5_Item item = append(root, TID_OUTPUT_NAME);
        setText(item, VID_NAME, entry.first);
        setText(item, VID_VARSTR, entry.second);
    }
    for (const auto& [key, value] : m_settings) {
        OB5_Item item = append(root, TID_MISC_ITEMS);
        setText(item, VID_NAME, key);
        setText(item, VID_VARSTR, kelm::VariantToJsonText(value));
    }
    for (const auto& file : m_extensionFiles) {
        if (!file)
            continue;
        OB5_Item item = append(root, TID_KELM_ECU_PACKAGE);
        setText(item, VID_FILE_NAME, file->fileName);
        OB5_setUtf8(item, VID_SHA_DIGEST, file->digest.c_str());
        insertData(item, file->data.data(), file->data.size());
    }
}

int Calibration::saveToBuffer(std::vector<std::uint8_t>& bytes, void* messages)
{
    try {
        Obsidia5::Session session;
        buildTree(session, messageList(messages));
        OB5_Location target{};
        target.kind = OB5_LOCATION_MEMORY;
        const std::uint64_t size = OB5_saveSize(session.handle(), &target);
        if (size > bytes.max_size())
            return SaveFailed;
        if (bytes.capacity() < size)
            bytes.reserve(std::max<std::size_t>(bytes.capacity() * 2, static_cast<std::size_t>(size)));
        bytes.resize(static_cast<std::size_t>(size));
        target.size = size;
        target.pointer = bytes.data();
        return session.save(target) == 0 ? SaveOk : SaveFailed;
    } catch (const std::exception&) {
        // The engine's and the conversions' failures alike: nothing was written.
        return SaveFailed;
    }
}

int Calibration::saveToFile(const kelm::String& path, void* messages)
{
    if (!kelm::IsAbsolutePath(path))
        return SaveNotAbsolute;
    kelm::FileInfo info;
    if (kelm::GetFileInfo(path, info) && (info.attributes & kelm::FileAttributeDirectory) == 0 &&
        (info.attributes & kelm::FileAttributeReadOnly) != 0)
        return SaveReadOnly;
    try {
        Obsidia5::Session session;
        buildTree(session, messageList(messages));
        return session.saveToFile(path.toStdWString()) == 0 ? SaveOk : SaveFailed;
    } catch (const std::exception&) {
        return SaveFailed;
    }
}

// Loading.

kelm::RefCountedGuardedPtr<Calibration> Calibration::checkIdentity(const std::uint8_t* bytes, std::size_t length,
                                                                    Kyn* definition,
                                                                    std::vector<kelm::String>* messages)
{
    FileReader reader(bytes, length);
    const EcuIdentity wanted = definition ? definition->identity : EcuIdentity();
    if (reader.isStorageFile && !reader.identity.matches(wanted))
        throw IncorrectCalibration(kelm::translate(L"Incorrect Calibration: loading %0 for %1")
                                       .arg(kelm::String::fromUtf8(reader.identity.displayTextOrUnknown()))
                                       .arg(kelm::String::fromUtf8(wanted.displayTextOrUnknown())));
    if (!reader.isStorageFile)
        throw BadCalibration(kelm::translate(L"This file does not appear to be a %0 calibration file").arg(ProgramName));
    // A load that throws drops the new calibration with everything it read.
    kelm::RefCountedGuardedPtr<Calibration> calibration(new Calibration(definition));
    calibration->readTree(reader.root(), messages);
    calibration->m_filePath = reader.pathText();
    return calibration;
}

void Calibration::readTree(OB5_ItemOpaque* root, std::vector<kelm::String>* messages)
{
    m_editorName = Obsidia5::getUtf8String(root, VID_EDITOR_NAME);
    m_editorVersion = Obsidia5::getUtf8String(root, VID_EDITOR_VERSION);
    m_vendor = Obsidia5::getUtf8String(root, VID_VENDOR);
    if (!m_vendor.empty() && m_vendor != VendorName)
        throw CalibrationException(kelm::translate(L"This file can't be opened by %0").arg(ProgramName));

    if (OB5_Item item = attachedChild(root, TID_TEMPLATE)) {
        const DataBlock block = readData(item);
        m_templateText.assign(block.bytes.begin(), block.bytes.end());
    }

    bool positions = false;
    Obsidia5::ItemIterator regions(root, TID_REGION);
    while (OB5_Item item = regions.next())
        if (!OB5_valueHandle(item, VID_ADDRESS_32)) {
            positions = true;
            break;
        }
    if (positions)
        readRegionsByPosition(root, messages);
    else
        readRegionsByAddress(root, messages);

    m_userScalarText.clear();
    if (OB5_Item item = attachedChild(root, TID_USER_SCALAR))
        Obsidia5::getUtf8String(item, VID_LONG_VARSTR, m_userScalarText);

    readLogMaps(root, messages);

    m_notes.clear();
    if (OB5_Item notes = attachedChild(root, TID_NOTES)) {
        OB5_Item source = attachedChild(notes, TID_DATA);
        if (!source)
            source = notes;
        const DataBlock block = readData(source);
        std::string text(block.bytes.begin(), block.bytes.end());
        text.resize(strnlen(text.data(), text.size()));
        std::uint8_t utf8 = 0;
        OB5_getValue(source, VID_UTF8_ENCODED, &utf8, 1);
        m_notes = utf8 == 1 ? kelm::String::fromUtf8(text) : kelm::String::fromCodePage(1252, text);
    }

    Obsidia5::ItemIterator outputs(root, TID_OUTPUT_NAME);
    while (OB5_Item item = outputs.next()) {
        const kelm::String name = Obsidia5::getUtf8String(item, VID_NAME);
        const kelm::String value = Obsidia5::getUtf8String(item, VID_VARSTR);
        const auto found = std::find_if(m_outputNames.begin(), m_outputNames.end(),
                                        [&](const StringPair& entry) { return entry.first == name; });
        if (found != m_outputNames.end())
            found->second = value;
        else
            m_outputNames.emplace_back(name, value);
    }

    Obsidia5::ItemIterator settings(root, TID_MISC_ITEMS);
    while (OB5_Item item = settings.next()) {
        const kelm::String key = Obsidia5::getUtf8String(item, VID_NAME);
        const kelm::Variant value = kelm::ParseVariantText(Obsidia5::getUtf8String(item, VID_VARSTR));
        // As setting the key does: an empty value removes a held key but enters an absent one.
        const auto held = m_settings.find(key);
        if (value.kind() == kelm::VariantKind::Empty && held != m_settings.end())
            m_settings.erase(held);
        else
            m_settings[key] = value;
    }

    m_extensionFiles.clear();
    Obsidia5::ItemIterator files(root, TID_KELM_ECU_PACKAGE);
    while (OB5_Item item = files.next()) {
        const DataBlock block = readData(item);
        m_extensionFiles.push_back(std::make_shared<ExtensionFileSource>(
            std::string(block.bytes.begin(), block.bytes.end()), Obsidia5::getUtf8String(item, VID_FILE_NAME),
            Obsidia5::getUtf8(item, VID_SHA_DIGEST)));
    }

    rebuildExtension();
}

void Calibration::readRegionsByAddress(OB5_ItemOpaque* root, std::vector<kelm::String>* messages)
{
    const Kyn* document = m_definition.get();
    AddressRangeSet missing;
    AddressRangeSet unassigned;
    struct Span
    {
        std::uint64_t start;
        std::uint64_t end;
    };
    std::vector<Span> regionSpans;
    if (document)
        for (std::size_t i = 0; i < regionCount(*document); ++i) {
            const Region* region = document->regionAt(static_cast<int>(i));
            const std::uint64_t end = std::uint64_t{region->end.address} + region->end.size;
            if (!carriesData(*region) || end <= region->start.address) {
                regionSpans.push_back({0, 0});
                continue;
            }
            const auto size = static_cast<std::uint32_t>(std::min<std::uint64_t>(end - region->start.address, 0xFFFFFFFFu));
            missing.insert(region->start.address, size, region->start.extension);
            const std::uint64_t start = (std::uint64_t{region->start.extension} << 48) | region->start.address;
            regionSpans.push_back({start, start + size});
        }

    Obsidia5::ItemIterator items(root, TID_REGION);
    while (OB5_Item item = items.next()) {
        const std::uint32_t address = Obsidia5::getU32Or(item, VID_ADDRESS_32, 0);
        const auto extension = static_cast<std::uint16_t>(Obsidia5::getU32Or(item, VID_ADDRESS_EXTENSION, 0));
        OB5_Item dataItem = attachedChild(item, TID_DATA);
        const DataBlock data = readData(dataItem);
        OB5_Item stateItem = attachedChild(item, TID_FLAGS);
        if (!stateItem)
            stateItem = attachedChild(item, TID_STATE);
        const DataBlock states = readData(stateItem);
        // A claim beyond the stored bytes covers only what is stored; the rest stays missing.
        const auto size = static_cast<std::uint32_t>(data.bytes.size());
        if (size == 0)
            continue;
        unassigned.insert(address, size, extension);
        const std::uint64_t first = (std::uint64_t{extension} << 48) | address;
        const std::uint64_t last = first + size;
        for (std::size_t i = 0; document && i < regionSpans.size() && i < m_regionData.size(); ++i) {
            const Span& span = regionSpans[i];
            const std::uint64_t low = std::max(span.start, first);
            const std::uint64_t high = std::min(span.end, last);
            if (low >= high)
                continue;
            const auto lowAddress = static_cast<std::uint32_t>(low);
            const auto lowExtension = static_cast<std::uint16_t>(low >> 48);
            const auto count = static_cast<std::uint32_t>(high - low);
            missing.remove(lowAddress, count, lowExtension);
            unassigned.remove(lowAddress, count, lowExtension);
            const kelm::String regionName = document->regionAt(static_cast<int>(i))->displayName(nullptr);
            const std::uint64_t from = low - first;
            const std::uint64_t to = low - span.start;
            auto copyInto = [&](std::vector<std::uint8_t>& image, const DataBlock& block, const wchar_t* overrun) {
                if (to + count > image.size()) {
                    note(messages, kelm::translate(overrun).arg(regionName));
                    return;
                }
                // Only stored bytes are copied; a claim beyond them leaves the rest as it is.
                const std::uint64_t available = block.bytes.size() > from ? block.bytes.size() - from : 0;
                const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, available));
                if (n != 0)
                    std::memcpy(image.data() + to, block.bytes.data() + from, n);
            };
            if (data.present)
                copyInto(m_regionData[i], data, L"Region #%0 unexpected data overrun (program error).");
            if (states.present)
                copyInto(m_regionStates[i], states, L"Region #%0 unexpected state overrun (program error).");
        }
    }
    m_loadedData = m_regionData;
    reportRanges(missing, L"Region data missing (uninitialized) for address range [x%0..x%1). %2 bytes.", messages);
    reportRanges(unassigned, L"Un-assigned (dropped) calibration data for address range [x%0..x%1). %2 bytes.",
                 messages);
}

void Calibration::readRegionsByPosition(OB5_ItemOpaque* root, std::vector<kelm::String>* messages)
{
    const Kyn* document = m_definition.get();
    if (!document)
        return;
    // Copies the item's data into region i's image and loaded image and its states into the
    // state vector; a stored size that differs is reported with the text given.
    auto readRegion = [&](OB5_Item item, std::size_t i, const kelm::String& sizeMessage) {
        std::vector<std::uint8_t>& image = m_regionData[i];
        const DataBlock data = readData(attachedChild(item, TID_DATA));
        if (data.claimed != image.size() || data.bytes.size() != data.claimed)
            note(messages, sizeMessage);
        const std::size_t n = std::min(image.size(), data.bytes.size());
        if (n != 0)
            std::memcpy(image.data(), data.bytes.data(), n);
        m_loadedData[i] = image;
        OB5_Item flags = attachedChild(item, TID_FLAGS);
        const DataBlock states = readData(flags ? flags : attachedChild(item, TID_STATE));
        if (states.sizeIs(m_regionStates[i].size()) && !states.bytes.empty())
            std::memcpy(m_regionStates[i].data(), states.bytes.data(), states.bytes.size());
    };

    std::vector<OB5_Item> items;
    for (std::int32_t k = 0, count = OB5_getItemCount(root, TID_REGION); k < count; ++k)
        items.push_back(Obsidia5::childAt(root, TID_REGION, k));

    for (std::size_t k = 0; k < items.size(); ++k) {
        OB5_Item item = items[k];
        if (!attached(item))
            continue;
        const kelm::String name = Obsidia5::getUtf8String(item, VID_NAME);
        int index = -1;
        if (!name.empty())
            for (std::size_t i = 0; i < regionCount(*document); ++i)
                if (document->regionAt(static_cast<int>(i))->displayName(nullptr) == name)
                    index = static_cast<int>(i);
        if (index < 0 && k < regionCount(*document))
            index = static_cast<int>(k);
        if (index < 0) {
            note(messages, kelm::translate(L"Region not found in ECU definition: (%0)").arg(name));
            continue;
        }
        const auto i = static_cast<std::size_t>(index);
        if (i >= m_regionData.size())
            continue;
        readRegion(item, i,
                   kelm::translate(L"Region #%0 (%1) size in calibration file does not match size defined in KYN.")
                       .arg(index)
                       .arg(name));
    }

    for (std::size_t i = 0; i < regionCount(*document) && i < m_regionData.size(); ++i) {
        OB5_Item item = i < items.size() ? items[i] : nullptr;
        if (!attached(item) || m_regionData[i].empty())
            continue;
        const Region* region = document->regionAt(static_cast<int>(i));
        const kelm::String name = Obsidia5::getUtf8String(item, VID_NAME);
        const kelm::String regionName = region->displayName(nullptr);
        if (!name.empty() && name != regionName)
            note(messages, kelm::translate(L"Region name mismatch (%0 vs %1)").arg(name).arg(regionName));
        if (carriesData(*region))
            readRegion(item, i,
                       kelm::translate(L"Region #%0 size in calibration file does not match size defined in KYN.")
                           .arg(static_cast<int>(i)));
    }
}

void Calibration::readLogMaps(OB5_ItemOpaque* root, std::vector<kelm::String>* messages)
{
    Kyn* document = m_definition.get();
    if (!document)
        return;
    Obsidia5::ItemIterator items(root, TID_LOG);
    while (OB5_Item item = items.next()) {
        // The iterator stands after the item it gave.
        const auto k = static_cast<std::uint16_t>(items.index() - 1);
        kelm::String name = Obsidia5::getUtf8String(item, VID_NAME);
        LogMap* logMap = nullptr;
        if (name.empty()) {
            logMap = document->logMapAt(k);
            name = kelm::String::number(static_cast<int>(k));
        } else {
            KynItem* found = document->logMaps.find(name);
            logMap = found ? found->asLogMap() : nullptr;
            if (!logMap) {
                kelm::String xml;
                if (!Obsidia5::getUtf8String(item, VID_LONG_VARSTR, xml))
                    Obsidia5::getUtf8String(item, VID_VARSTR, xml);
                if (!xml.empty()) {
                    auto own = std::make_unique<LogMap>();
                    own->setDocument(document);
                    try {
                        kelm::ArchiveXml archive(kelm::Archive::Load);
                        archive.parse(xml);
                        if (const kelm::ArchiveElement element(archive, L"logmap"); element.found())
                            own->serializeArchive(archive);
                    } catch (const kelm::Exception& failure) {
                        note(messages, kelm::String::fromUtf8(failure.what()));
                        own.reset();
                    }
                    if (own && own->mapBase()) {
                        logMap = own.get();
                        m_ownLogMaps.push_back(std::move(own));
                    }
                }
            }
        }
        if (!logMap)
            continue;
        LogMapData* record = logMapData(logMap);
        if (!record)
            continue;
        sizeLogMapData(*logMap, *record);

        const DataBlock cells = readData(attachedChild(item, TID_DATA));
        if (!cells.sizeIs(record->cells.size() * sizeof(LogMapCellData))) {
            note(messages,
                 kelm::translate(L"Log Map %0: Data size in calibration file does not match ECU definition file.").arg(name));
            continue;
        }
        if (!cells.bytes.empty())
            std::memcpy(record->cells.data(), cells.bytes.data(), cells.bytes.size());
        if (OB5_Item stateItem = attachedChild(item, TID_STATE)) {
            const DataBlock states = readData(stateItem);
            if (!states.sizeIs(record->cellStates.size())) {
                note(messages,
                     kelm::translate(L"Log Map %0: State size in calibration file does not match ECU definition file.")
                         .arg(name));
                continue;
            }
            if (!states.bytes.empty())
                std::memcpy(record->cellStates.data(), states.bytes.data(), states.bytes.size());
        }
        OB5_Item mod = attachedChild(item, TID_MOD_MAP);
        if (!mod || !logMap->target())
            continue;
        if (OB5_Item targetItem = attachedChild(mod, TID_DATA)) {
            std::uint8_t type = (record->targetType & 0x80) != 0 ? 9 : 7;
            OB5_getValue(targetItem, VID_DATA_TYPE, &type, 1);
            const DataBlock targets = readData(targetItem);
            if (!targets.sizeIs(record->targets.size())) {
                note(messages,
                     kelm::translate(L"Log Map %0: Target size in calibration file does not match ECU definition file.")
                         .arg(name));
                continue;
            }
            if (type != storageDataType(record->targetType)) {
                note(messages,
                     kelm::translate(L"Log Map %0: Data type in calibration file does not match ECU definition file.")
                         .arg(name));
                continue;
            }
            if (!targets.bytes.empty())
                std::memcpy(record->targets.data(), targets.bytes.data(), targets.bytes.size());
        }
        if (OB5_Item counters = attachedChild(mod, TID_STATE)) {
            const DataBlock block = readData(counters);
            if (!block.sizeIs(record->modCounters.size() * sizeof(std::int32_t))) {
                note(messages,
                     kelm::translate(L"Log Map %0: Mod map size in calibration file does not match ECU definition file.")
                         .arg(name));
                continue;
            }
            if (!block.bytes.empty())
                std::memcpy(record->modCounters.data(), block.bytes.data(), block.bytes.size());
        }
    }
}

} // namespace kelmcom
