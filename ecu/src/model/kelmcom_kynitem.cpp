#include "model/kelmcom_kynitem.h"

#include "archive/kelmcom_kynarchive.h"
#include "model/kelmcom_calibrationinterface.h"
#include "model/kelmcom_kyn.h"

#include "base/kelm_stringarg.h"

namespace kelmcom {

namespace {

// Version indices of the extended fields' thresholds.
constexpr int V3_22 = 23;
constexpr int V3_23 = 24;
constexpr int V3_28 = 29;
constexpr int V3_32 = 33;

void warnField(KynArchive& archive, const wchar_t* field, const wchar_t* version)
{
    archive.warning(kelm::translate(L"'%0' field not supported in KYN versions prior to %1").arg(field).arg(version));
}

} // namespace

KynItem::KynItem(const KynItem& other)
    : MetaObject(other), m_name(other.m_name), m_dynamicNameOption(other.m_dynamicNameOption),
      m_properties(other.m_properties), m_position(other.m_position), m_document(other.m_document),
      m_categories(other.m_categories), m_description(other.m_description), m_identifier(other.m_identifier),
      m_longIdentifier(other.m_longIdentifier), m_displayIdentifier(other.m_displayIdentifier)
{
}

void KynItem::accept(kelm::Visitor& visitor)
{
    if (!kelm::visitAs<KynItem>(visitor, *this))
        MetaObject::accept(visitor);
}

void KynItem::namesChanged()
{
    if (m_document)
        m_document->markNamesChanged(*this);
}

void KynItem::setName(const kelm::String& name)
{
    m_name = name;
    namesChanged();
}

void KynItem::setIdentifier(const kelm::String& text)
{
    m_identifier = text;
    namesChanged();
}

void KynItem::setLongIdentifier(const kelm::String& text)
{
    m_longIdentifier = text;
    namesChanged();
}

void KynItem::setDisplayIdentifier(const kelm::String& text)
{
    m_displayIdentifier = text;
    namesChanged();
}

kelm::String KynItem::displayName(ICalibration* calibration) const
{
    if (m_document && m_document->dynamicNames && m_dynamicNameOption >= 0)
        if (const KynItem* option = m_document->options.at(m_dynamicNameOption))
            return option->readText(calibration, {});
    return m_name;
}

void KynItem::setDynamicNameOption(int index)
{
    if (index == m_dynamicNameOption)
        return;
    m_dynamicNameOption = index;
    namesChanged();
}

std::vector<kelm::String> KynItem::alternativeNames() const
{
    std::vector<kelm::String> names;
    for (const kelm::String* text : {&m_identifier, &m_longIdentifier, &m_displayIdentifier})
        if (!text->empty() && *text != m_name)
            names.push_back(*text);
    return names;
}

bool KynItem::hasProperty(const kelm::String& name) const
{
    return m_properties.count(name) != 0;
}

kelm::String KynItem::property(const kelm::String& name) const
{
    const auto found = m_properties.find(name);
    return found == m_properties.end() ? kelm::String() : found->second;
}

void KynItem::setProperty(const kelm::String& name, const kelm::String& value)
{
    m_properties[name] = value;
    propertyChanged(name);
}

MetaObject* KynItem::getDependency(int index) const
{
    if (index < 0)
        return nullptr;
    if (index > 0)
        throwDependencyRange("KynItem");
    return m_document ? m_document->options.at(m_dynamicNameOption) : nullptr;
}

void KynItem::checkCache(ICalibration* calibration)
{
    if (!calibration && m_document)
        calibration = m_document->activeCalibration();
    const int calibrationRevision = calibration ? calibration->revision() : 0;
    const int documentRevision = m_document ? m_document->revision : 0;
    if (calibration && calibration == m_cacheCalibration && calibrationRevision == m_cacheCalibrationRevision &&
        documentRevision == m_cacheDocumentRevision)
        return;
    m_cacheCalibration = calibration;
    m_cacheCalibrationRevision = calibrationRevision;
    m_cacheDocumentRevision = documentRevision;
    resetCache();
}

void KynItem::optionIndexChanged(const std::vector<int>& newIndex)
{
    int option = m_dynamicNameOption;
    renumberIndex(option, newIndex);
    setDynamicNameOption(option);
}

void KynItem::serializeExtendedFields(KynArchive& archive)
{
    const int version = archive.version();
    const bool reading = archive.isReading();

    if (version >= V3_22)
        archive.transferList(m_categories, [](KynArchive& a, int& index) {
            std::int32_t value = index;
            a.transfer32(value);
            index = value;
        });
    else if (!reading && !m_categories.empty())
        warnField(archive, L"Categories", L"3.22");

    if (version >= V3_23)
        archive.transferString(m_description);
    else if (!reading && !m_description.empty())
        warnField(archive, L"Description", L"3.23");

    if (version >= V3_28)
    {
        std::int32_t option = m_dynamicNameOption;
        archive.transfer32(option);
        // Through the setter: an item already listed gets a fresh name index.
        if (reading)
            setDynamicNameOption(option);
    }
    else if (!reading && m_dynamicNameOption >= 0)
        warnField(archive, L"DynamicName", L"3.28");

    if (version >= V3_32)
    {
        archive.transferString(m_identifier);
        archive.transferString(m_longIdentifier);
        archive.transferString(m_displayIdentifier);
        std::uint32_t count = static_cast<std::uint32_t>(m_properties.size());
        archive.transfer32(count);
        if (reading)
        {
            // Each attribute takes at least eight bytes.
            if (count > archive.remaining() / 8)
                throw kelm::ArchiveReadFailException();
            m_properties.clear();
            for (std::uint32_t i = 0; i < count; ++i)
            {
                kelm::String name = archive.readString();
                m_properties[name] = archive.readString();
            }
        }
        else
        {
            for (const auto& [name, value] : m_properties)
            {
                archive.writeString(name);
                archive.writeString(value);
            }
        }
        if (reading)
            namesChanged();
        return;
    }
    if (reading)
        return;
    if (!m_identifier.empty())
        warnField(archive, L"Identifier", L"3.32");
    if (!m_longIdentifier.empty())
        warnField(archive, L"LongIdentifier", L"3.32");
    if (!m_displayIdentifier.empty())
        warnField(archive, L"DisplayIdentifier", L"3.32");
    if (!m_properties.empty())
        warnField(archive, L"Attributes", L"3.32");
}

} // namespace kelmcom
