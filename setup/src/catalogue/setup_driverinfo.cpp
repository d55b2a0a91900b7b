#include "catalogue/setup_driverinfo.h"

#include "base/kelm_stringarg.h"

#include <array>
#include <cctype>
#include <string_view>
#include <utility>

namespace Display {

namespace {

constexpr const char* TrackDbFormat = "01V00";

} // namespace

std::uint16_t DeviceInfo::displayType() const
{
    return driverInfo ? driverInfo->displayTypeId() : 0;
}

bool DeviceInfo::hasNoFirmwareVersion() const
{
    // The display fills a record whose version starts 'N' when it has no firmware version.
    return firmware.size() >= modelNameWidth + 2 && firmware[modelNameWidth] == 'N';
}

std::string DeviceInfo::modelName() const
{
    std::string_view name = std::string_view(firmware).substr(0, modelNameWidth);
    const auto isPadding = [](char ch) { return ch == '\0' || std::isspace(static_cast<unsigned char>(ch)) != 0; };
    while (!name.empty() && isPadding(name.front()))
        name.remove_prefix(1);
    while (!name.empty() && isPadding(name.back()))
        name.remove_suffix(1);
    return std::string(name);
}

FirmwareVersion DeviceInfo::firmwareVersion() const
{
    if (firmware.size() > modelNameWidth) {
        FirmwareVersion version(std::string_view(firmware).substr(modelNameWidth));
        if (version.isValid())
            return version;
    }
    return FirmwareVersion(bootVersion);
}

DriverInfo::DriverInfo(std::uint16_t vendorId, std::uint16_t productId, kelm::String name)
    : m_usbId(static_cast<std::uint32_t>(vendorId) | (static_cast<std::uint32_t>(productId) << 16)),
      m_name(std::move(name))
{
}

DeviceInfo DriverInfo::deviceInfo() const
{
    return {};
}

kelm::String DriverInfo::description() const
{
    return hasLogger() ? kelm::translate(L"Display Logger") : kelm::translate(L"Display");
}

kelm::String DriverInfo::iconName() const
{
    return L"display.48x48.png";
}

NoDriverInfo::NoDriverInfo() : DriverInfo(makerUsbVendorId, 0x0000, L"No Displays Connected") {}

kelm::String NoDriverInfo::iconName() const
{
    return L"warning.48x48.png";
}

namespace DriverInfoImpl {

// The family a model's class derives from; it fixes the prefix lists of the JQV and Quorin
// models (the other shared values are the table's columns).
enum class Family
{
    None,
    JFT,
    VRQ80_Base,
    JQV_PX_DriverInfo,
    QUORIN_QV_DriverInfo,
    VarkoDriverInfo,
    BrinmoorLabsDriverInfo,
    KELMWheel,
};

// deviceFeatureFlag: a constant, or the unit's firmware major compared with a number.
struct FeatureRule
{
    enum Kind { No, Yes, MajorAbove } kind;
    int major;
};
constexpr FeatureRule F{FeatureRule::No, 0};
constexpr FeatureRule T{FeatureRule::Yes, 0};
constexpr FeatureRule majorAbove(int n) { return {FeatureRule::MajorAbove, n}; }

// supportsVectorFonts: a constant, the unit's firmware against a version, or the major of the
// version argument compared with a number.
struct VectorFontRule
{
    enum Kind { No, Yes, FirmwareAtLeast, VersionMajorAbove } kind;
    const char* version;
    int major;
};
constexpr VectorFontRule VF_F{VectorFontRule::No, nullptr, 0};
constexpr VectorFontRule VF_T{VectorFontRule::Yes, nullptr, 0};
constexpr VectorFontRule firmwareAtLeast(const char* v) { return {VectorFontRule::FirmwareAtLeast, v, 0}; }
constexpr VectorFontRule versionMajorAbove(int n) { return {VectorFontRule::VersionMajorAbove, nullptr, n}; }

// trackDbVersion: "01V00" from this firmware major on; 0 for never.
constexpr int none = 0;
constexpr int from(int major) { return major; }

constexpr bool t = true;
constexpr bool f = false;

struct ModelRow
{
    const char* className;
    Family base;
    const wchar_t* name;
    std::uint16_t product;
    std::uint16_t displayType;
    std::uint16_t edition;
    // Slots 2, 3, 4, 6 and 9.
    bool sendsTransferLength, modelFlag3, hasLogger, canBeCurrentDevice, hasDeviceInfoCommand;
    FeatureRule deviceFeature;        // slot 5
    VectorFontRule vectorFonts;       // slot 11
    int trackDbFromMajor;             // slot 12
};

using enum Family;

// clang-format off
constexpr std::array<ModelRow, 36> Models = {{
//   class                 base                     name                     product type ed  2  3  4  6  9  slot 5          slot 11                     slot 12
    {"Legacy",             None,                    L"Legacy Display",       0x6119,  0, 1, f, f, f, t, f, F,              VF_F,                       none},
    {"PX76",               None,                    L"PX76",                 0x0001,  1, 1, f, f, f, f, f, F,              VF_F,                       none},
    {"PX70",               None,                    L"PX70",                 0x0002,  2, 1, f, f, f, f, f, F,              VF_F,                       none},
    {"VRQ0",               None,                    L"VRQ6v2",               0x0014,  3, 1, t, f, f, t, f, F,              VF_F,                       from(26)},
    {"VRQ6",               None,                    L"VRQ6",                 0x000B,  3, 1, f, f, f, t, f, F,              VF_F,                       from(26)},
    {"VRQ6_DL",            None,                    L"VRQ6 DL",              0x0019,  3, 1, t, t, t, t, t, majorAbove(12), VF_F,                       from(26)},
    {"PX86",               None,                    L"PX86",                 0x001A,  4, 1, t, t, t, t, t, majorAbove(1),  VF_F,                       none},
    {"PX80",               None,                    L"PX80",                 0x0015,  5, 1, t, t, t, f, t, majorAbove(12), VF_F,                       from(16)},
    {"VRQ6v3",             None,                    L"VRQ6v3",               0x001F,  3, 1, t, t, t, t, t, majorAbove(20), VF_F,                       from(26)},
    {"VRQ80",              VRQ80_Base,              L"VRQ80",                0x0032, 18, 1, t, t, f, t, t, F,              VF_F,                       from(16)},
    {"VRQ80_Landscape",    VRQ80_Base,              L"VRQ80_L",              0x0033, 18, 1, t, t, f, t, t, F,              VF_F,                       from(16)},
    {"CALBRY_PX9",         None,                    L"Calbry PX9",           0x0023, 14, 5, t, t, f, f, f, F,              VF_F,                       none},
    {"PX87",               None,                    L"PX87",                 0x0024,  9, 1, t, t, t, t, t, T,              VF_F,                       none},
    {"KELMWheel",          None,                    L"KELM Wheel",           0x0035, 20, 1, t, t, t, t, t, T,              VF_F,                       from(15)},
    {"TorvelWheel",        KELMWheel,               L"Torvel Wheel",         0x0036, 20, 7, t, t, t, t, t, T,              VF_F,                       from(15)},
    {"TorvelFranceWheel",  KELMWheel,               L"Torvel France Wheel",  0x0039, 26, 7, t, t, t, t, t, T,              VF_F,                       from(15)},
    {"JFT_LANDSCAPE",      JFT,                     L"JFT (Landscape)",      0x003B, 27, 8, t, t, f, t, t, T,              VF_F,                       from(16)},
    {"JFT_PORTRAIT",       JFT,                     L"JFT (Portrait)",       0x003C, 28, 8, t, t, f, t, t, T,              VF_F,                       from(16)},
    {"PX4_68",             None,                    L"PX4-68",               0x0037, 21, 1, t, t, t, t, t, T,              firmwareAtLeast("01x03"),   from(16)},
    {"QMB255",             BrinmoorLabsDriverInfo,  L"QMB255",               0x0038, 22, 4, t, f, f, t, t, F,              firmwareAtLeast("01x04"),   none},
    {"QMB095",             BrinmoorLabsDriverInfo,  L"QMB095",               0x0000, 24, 4, t, f, f, t, t, F,              VF_T,                       none},
    {"QMB255GT",           BrinmoorLabsDriverInfo,  L"QMB255GT",             0x003A, 23, 4, t, f, f, t, t, F,              firmwareAtLeast("01x04"),   none},
    {"VQT9",               VarkoDriverInfo,         L"VQT9",                 0x0027, 12, 2, t, t, f, t, t, F,              VF_F,                       from(16)},
    {"VQT7",               VarkoDriverInfo,         L"VQT7",                 0x0030, 16, 2, t, t, f, t, t, F,              VF_F,                       from(16)},
    {"VZVE9_FULL",         VarkoDriverInfo,         L"VZVE9",                0x0028, 15, 2, t, f, f, t, t, F,              versionMajorAbove(1),       none},
    {"VZVE6",              VarkoDriverInfo,         L"VZVE6",                0x0031, 17, 2, t, t, f, t, t, F,              firmwareAtLeast("03x03"),   none},
    {"JQV_PX2",            JQV_PX_DriverInfo,       L"JQV PX-2",             0x001D,  8, 3, t, t, f, f, f, F,              VF_F,                       from(16)},
    {"JQV_PX2L",           JQV_PX_DriverInfo,       L"JQV PX-2L",            0x001E,  8, 3, t, t, t, f, t, majorAbove(12), VF_F,                       from(16)},
    {"JQV_PX0",            JQV_PX_DriverInfo,       L"JQV PX-0",             0x0020,  8, 3, t, t, f, f, t, F,              VF_F,                       from(16)},
    {"JQV_PX0L",           JQV_PX_DriverInfo,       L"JQV PX-0L",            0x0021,  8, 3, t, t, t, f, t, majorAbove(12), VF_F,                       from(16)},
    {"JQV_PX2v2",          JQV_PX_DriverInfo,       L"JQV PX-2v2",           0x0025,  8, 3, t, t, f, f, t, F,              VF_F,                       from(16)},
    {"JQV_PX2Lv2",         JQV_PX_DriverInfo,       L"JQV PX-2Lv2",          0x0026,  8, 3, t, t, t, f, t, majorAbove(12), VF_F,                       from(16)},
    {"QUORIN_QV0",         QUORIN_QV_DriverInfo,    L"Quorin QV0",           0x002C,  8, 6, t, t, f, f, t, F,              VF_F,                       from(16)},
    {"QUORIN_QV0L",        QUORIN_QV_DriverInfo,    L"Quorin QV0L",          0x002D,  8, 6, t, t, t, f, t, majorAbove(12), VF_F,                       from(16)},
    {"QUORIN_QV2",         QUORIN_QV_DriverInfo,    L"Quorin QV2",           0x002E,  8, 6, t, t, f, f, t, F,              VF_F,                       from(16)},
    {"QUORIN_QV2L",        QUORIN_QV_DriverInfo,    L"Quorin QV2L",          0x002F,  8, 6, t, t, t, f, t, majorAbove(12), VF_F,                       from(16)},
}};
// clang-format on

struct FamilyPrefixes
{
    Family family;
    std::array<const wchar_t*, 2> firmware;
    std::array<const wchar_t*, 2> applets;
};

constexpr std::array<FamilyPrefixes, 2> Prefixes = {{
    {JQV_PX_DriverInfo, {L"PX-", L"PX2-"}, {L"PX-OBDII_Applet-", L"PX2-OBDII_Applet-"}},
    {QUORIN_QV_DriverInfo, {L"QV-", L"QV2-"}, {L"QV-OBDII_Applet-", L"QV2-OBDII_Applet-"}},
}};

// One catalogue model, answering from its row of the table.
class CatalogueModel final : public DriverInfo
{
public:
    explicit CatalogueModel(const ModelRow& row)
        : DriverInfo(std::string_view(row.className) == "Legacy" ? legacyUsbVendorId : makerUsbVendorId,
                     row.product, row.name),
          m_row(row)
    {
    }

    bool sendsTransferLength() const override { return m_row.sendsTransferLength; }
    bool modelFlag3() const override { return m_row.modelFlag3; }
    bool hasLogger() const override { return m_row.hasLogger; }
    bool canBeCurrentDevice() const override { return m_row.canBeCurrentDevice; }
    bool hasDeviceInfoCommand() const override { return m_row.hasDeviceInfoCommand; }
    std::uint16_t displayTypeId() const override { return m_row.displayType; }
    std::uint16_t editionId() const override { return m_row.edition; }

    bool deviceFeatureFlag(const DeviceInfo& device) const override
    {
        switch (m_row.deviceFeature.kind) {
        case FeatureRule::Yes:
            return true;
        case FeatureRule::MajorAbove:
            return device.firmwareVersion().majorNumber() > m_row.deviceFeature.major;
        case FeatureRule::No:
            break;
        }
        return false;
    }

    bool supportsVectorFonts(const DeviceInfo& device, const FirmwareVersion& version) const override
    {
        switch (m_row.vectorFonts.kind) {
        case VectorFontRule::Yes:
            return true;
        case VectorFontRule::FirmwareAtLeast:
            return !(device.firmwareVersion() < FirmwareVersion(m_row.vectorFonts.version));
        case VectorFontRule::VersionMajorAbove:
            return version.majorNumber() > m_row.vectorFonts.major;
        case VectorFontRule::No:
            break;
        }
        return false;
    }

    FirmwareVersion trackDbVersion(const DeviceInfo& device) const override
    {
        if (m_row.trackDbFromMajor == none || device.firmwareVersion().majorNumber() < m_row.trackDbFromMajor)
            return {};
        return FirmwareVersion(TrackDbFormat);
    }

    std::vector<kelm::String> firmwareFilePrefixes() const override
    {
        return prefixes(&FamilyPrefixes::firmware);
    }
    std::vector<kelm::String> obdiiAppletFilePrefixes() const override
    {
        return prefixes(&FamilyPrefixes::applets);
    }

private:
    std::vector<kelm::String> prefixes(std::array<const wchar_t*, 2> FamilyPrefixes::*list) const
    {
        for (const FamilyPrefixes& entry : Prefixes)
            if (entry.family == m_row.base)
                return {(entry.*list)[0], (entry.*list)[1]};
        return {};
    }

    const ModelRow& m_row;
};

} // namespace DriverInfoImpl

const DriverInfoList& DriverInfo::registry()
{
    static const DriverInfoList models = [] {
        DriverInfoList list;
        list.reserve(DriverInfoImpl::Models.size());
        for (const DriverInfoImpl::ModelRow& row : DriverInfoImpl::Models)
            list.push_back(std::make_shared<const DriverInfoImpl::CatalogueModel>(row));
        return list;
    }();
    return models;
}

DriverInfoPtr DriverInfo::findByName(const kelm::String& name)
{
    for (const DriverInfoPtr& model : registry())
        if (model->name() == name)
            return model;
    return {};
}

DriverInfoPtr DriverInfo::findByDisplayType(std::uint16_t displayTypeId)
{
    for (const DriverInfoPtr& model : registry())
        if (model->displayTypeId() == displayTypeId)
            return model;
    return {};
}

DriverInfoPtr DriverInfo::findByUsbId(std::uint16_t vendorId, std::uint16_t productId)
{
    for (const DriverInfoPtr& model : registry())
        if (model->usbVendorId() == vendorId && model->usbProductId() == productId)
            return model;
    return {};
}

} // namespace Display
