// Validation and upgrade of a setup as it is opened. Every write here goes straight to the
// engine: none is an edit of the user, so none is recorded for undo or moves the revision.
#include "defaults/setup_defaultsbuilder.h"
#include "catalogue/setup_displaytypes.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"
#include "storage_items.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "system/kelm_path.h"

#include <array>
#include <string>
#include <vector>

namespace {

using kelm::logging::Level;

// The stored texts that older designers wrote in the system code page.
constexpr std::array<std::uint16_t, 12> NarrowTextVids = {
    VID_NAME,     VID_UNITS,    VID_VARSTR,   VID_FORMAT,   VID_FTO_STRING,    VID_FILE_NAME,
    VID_LONG_VARSTR, VID_FIN_FILE, VID_KYN_FILE, VID_NRX_FILE, VID_MENU_FILE, VID_TEMPLATE_FILE,
};

bool convertItemTexts(OB5_Item item)
{
    bool changed = false;
    const auto convert = [&](std::uint16_t vid) {
        if (!OB5_valueHandle(item, vid))
            return;
        const std::uint64_t before = OB5_getValueHash(item, vid);
        const std::string text = Obsidia5::getUtf8(item, vid);
        OB5_setUtf8(item, vid, text.c_str());
        changed = OB5_getValueHash(item, vid) != before || changed;
    };
    for (std::uint16_t vid : NarrowTextVids)
        convert(vid);
    convert(VID_LOCAL_FILENAME);
    return changed;
}

} // namespace

void SetupModel::initSetupChecker()
{
    log(Level::Info, "SetupModel: initSetupChecker");
    const auto& factory = setupCompanionFactories().checkModel;
    std::unique_ptr<SetupCheckModel> checks = factory ? factory(*this) : nullptr;
    m_checks = checks ? std::move(checks) : std::make_unique<PassiveSetupCheckModel>(this);
    m_checks->setEnabled(true);
    m_checks->setEnabled(!isPreview() && setupKind() != 1);
}

kelm::String SetupModel::fileName() const
{
    return kelm::FileNameOf(m_filePath);
}

void SetupModel::validate()
{
    log(Level::Info, "SetupModel: validate");
    m_setupTypeId = setupTypeIdFromStorage();
    const OB5_Item setup = m_setupTypeId != 0 ? OB5_getItem(storageRoot(), m_setupTypeId, 0) : nullptr;
    if (!setup)
        throw InvalidSetupFileException(
            kelm::translate(L"%0 does not contain a valid %1 setup.").arg(fileName()).arg(applicationName()));
    if (m_setupTypeId == TID_SETUP)
        m_checks->setEnabled(false);

    const auto extensionType = static_cast<std::uint16_t>(displayTypeOfFileName(m_filePath));
    std::uint16_t displayType = 0;
    if (Obsidia5::getValueExact(setup, VID_DISPLAY_TYPE, &displayType, sizeof displayType)) {
        // A file named for display type 6 may hold any display type.
        if (extensionType != displayType && extensionType != 0 && extensionType != 6) {
            log(Level::Info, "Changed VID_DISPLAY_TYPE from ", displayType, " to ", extensionType);
            if (m_checks->isEnabled())
                m_checks->addAdhocInfo(
                    kelm::translate(L"File extension did not match the display type; changed the display type ID."),
                    nullptr);
            displayType = extensionType;
            OB5_setValue(setup, VID_DISPLAY_TYPE, &displayType, sizeof displayType);
        }
    } else if (extensionType == 0) {
        throw UnknownSetupFileTypeException(kelm::translate(L"Unknown file extension."));
    } else {
        displayType = extensionType;
        OB5_setValue(setup, VID_DISPLAY_TYPE, &displayType, sizeof displayType);
    }
    m_definition.setDisplayType(displayType);

    if (isDisplayTypeSupported()) {
        if (isPreview()) {
            log(Level::Info, "SetupModel: skipping validate for preview");
        } else {
            if (extensionMismatch(m_filePath))
                m_mustRename = true;
            SetupDefaultsBuilder builder(m_storage->session(), m_setupTypeId, m_definition);
            builder.setCheckModel(m_checks->isEnabled() ? m_checks.get() : nullptr);
            builder.ensureDefaults();
        }
        m_currentRevision = m_storage->revision();
        return;
    }
    refuseUnsupportedDisplayType();
}

void SetupModel::refuseUnsupportedDisplayType() const
{
    if (isDisplayTypeSupported())
        return;
    if (m_definition.displayTypeId != 0)
        throw kelm::Exception(kelm::translate(L"%0 setups are not supported by %1")
                                  .arg(kelm::String::fromUtf8(m_definition.name))
                                  .arg(applicationName()));
    throw UnknownSetupFileTypeException(kelm::translate(L"Unknown display type."));
}

bool SetupModel::isDisplayTypeSupported() const
{
    const std::uint16_t id = m_definition.displayTypeId;
    if (id == 0xFFFF)
        return true;
    return id >= 1 && id <= 28 && id != 10 && id != 11 && id != 14;
}

std::uint32_t SetupModel::compatibilityVersion() const
{
    const OB5_Item setup = OB5_getItem(storageRoot(), m_setupTypeId, 0);
    if (!setup || OB5_isItemDetached(setup))
        throw kelm::Exception(kelm::translate(L"Invalid setup file"));
    // Read as the unsigned value it is stored as: read signed, the levels from 2^31 on would
    // pass for negative and open a setup this program must not edit.
    std::uint32_t version = 0;
    return Obsidia5::getValueExact(setup, VID_COMPATIBILITY_VERSION, &version, sizeof version) ? version : 0;
}

bool SetupModel::checkCompatibility()
{
    if (isPreview() || m_setupTypeId == TID_SETUP)
        return false;
    const std::uint32_t version = compatibilityVersion();
    const OB5_Item setup = OB5_getItem(storageRoot(), m_setupTypeId, 0);
    if (version > MaxCompatibilityVersion)
        throw kelm::Exception(kelm::translate(L"Upgrade of %0 is required\n\nSetup is not compatible with this "
                                              L"version of %0.\n\nSetup was previously edited with version %1")
                                  .arg(applicationName())
                                  .arg(Obsidia5::getUtf8String(setup, VID_EDITOR_VERSION)));
    if (version != 0)
        return false;
    convertStringsToUtf8();
    m_checks->addAdhocInfo(kelm::translate(L"Converted strings to UTF-8"), nullptr);
    m_mustRename = true;
    const std::uint32_t upgraded = 1;
    OB5_setValue(setup, VID_COMPATIBILITY_VERSION, &upgraded, sizeof upgraded);
    log(Level::Info, "SetupModel: compatibility version changed.  Was ", version, ", maximum: ",
        MaxCompatibilityVersion);
    m_checks->addAdhocInfo(kelm::translate(L"Setup compatibility version changed."), nullptr);
    return true;
}

bool SetupModel::convertStringsToUtf8()
{
    if (isNodeStructureLoaded())
        throw kelm::Exception(kelm::translate(L"utf8 conversion must be done before loading setup item structure"));
    // Depth first with a stack of its own: a store may nest items deeper than the call
    // stack would allow.
    bool changed = false;
    std::vector<OB5_Item> pending{storageRoot()};
    std::vector<std::uint16_t> typeIds;
    while (!pending.empty()) {
        const OB5_Item item = pending.back();
        pending.pop_back();
        changed = convertItemTexts(item) || changed;
        Obsidia5::getTypeList(item, typeIds);
        for (auto tid = typeIds.rbegin(); tid != typeIds.rend(); ++tid) {
            for (std::int32_t index = OB5_getItemCount(item, *tid); index-- > 0;)
                pending.push_back(OB5_getItem(item, *tid, index));
        }
    }
    return changed;
}

bool SetupModel::extensionMismatch(const kelm::String& path) const
{
    if (setupKind() != 0)
        return false;
    kelm::String expected = setupExtension(m_definition.displayTypeId).toLower();
    if (!expected.startsWith(L"."))
        expected = kelm::String(L".") + expected;
    return !path.toLower().endsWith(expected);
}
