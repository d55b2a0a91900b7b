// Helpers of the property tests: small value policies, a plain text property that logs its
// calls, an editor window that reports its destruction, saving and loading one element, a
// reporter that collects what HandlePropertyException reports, and a listener that logs its
// calls.
#pragma once

#include "base/kelm_miscexceptions.h"
#include "base/kelm_string.h"
#include "data/kelm_archive.h"
#include "data/kelm_variant.h"
#include "model/kelm_property.h"
#include "model/kelm_propertyexception.h"
#include "model/kelm_propertypolicy.h"
#include "xml/kelm_archivexmldoc.h"

#include <gtest/gtest.h>
#include <wx/window.h>

#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Decimal integers with a default; text that is no number is refused with PropertyError,
// the empty text is ignored.
struct IntPolicy : kelm::PropertyPolicy
{
    int defaultValue = 0;

    kelm::String textOf(int value) const { return kelm::String::number(value); }
    std::optional<int> parseText(const kelm::String& text) const
    {
        if (text.empty())
            return std::nullopt;
        long value = 0;
        if (!text.ToLong(&value))
            throw kelm::PropertyError(L"not a number");
        return static_cast<int>(value);
    }
    kelm::Variant variantOf(int value) const { return kelm::Variant(static_cast<std::int32_t>(value)); }
    std::optional<int> parseVariant(const kelm::Variant& variant) const
    {
        bool ok = false;
        const int value = variant.toInt32(&ok);
        return ok ? std::optional<int>(value) : std::nullopt;
    }
    bool isDefaultValue(int value) const { return value == defaultValue; }
};

// Texts as they are; no default rule.
struct TextPolicy : kelm::PropertyPolicy
{
    kelm::String textOf(const kelm::String& value) const { return value; }
    std::optional<kelm::String> parseText(const kelm::String& text) const { return text; }
    kelm::Variant variantOf(const kelm::String& value) const { return kelm::Variant(value); }
    std::optional<kelm::String> parseVariant(const kelm::Variant& variant) const { return variant.toString(); }
};

// Reals; the empty text stands for NaN.
struct RealPolicy : kelm::PropertyPolicy
{
    kelm::String textOf(double value) const { return std::isnan(value) ? kelm::String() : kelm::String::number(value); }
    std::optional<double> parseText(const kelm::String& text) const
    {
        double value = NAN;
        if (!text.empty() && !text.ToDouble(&value))
            return std::nullopt;
        return value;
    }
    kelm::Variant variantOf(double value) const { return kelm::Variant(value); }
    std::optional<double> parseVariant(const kelm::Variant& variant) const { return variant.toDouble(); }
};

// Collects the texts HandlePropertyException reports while it lives, instead of the log.
class ReportCollector
{
public:
    ReportCollector()
        : m_previous(kelm::setPropertyExceptionReporter(
              [this](const std::exception& error) { reports.push_back(error.what()); }))
    {
    }
    ~ReportCollector() { kelm::setPropertyExceptionReporter(std::move(m_previous)); }
    ReportCollector(const ReportCollector&) = delete;
    ReportCollector& operator=(const ReportCollector&) = delete;

    std::vector<std::string> reports;

private:
    kelm::PropertyExceptionReporter m_previous;
};

// The smallest concrete property: a text, with its calls logged.
class TextProperty : public kelm::Property
{
public:
    explicit TextProperty(kelm::String text = kelm::String()) : m_text(std::move(text)) {}

    const kelm::String& name() const override { return m_name; }
    const kelm::String& label() const override { return m_label; }
    const kelm::String& description() const override { return m_description; }
    kelm::String valueText() const override { return m_text; }
    void setValueText(const kelm::String& text) override
    {
        calls.push_back("setValueText(" + text.toUtf8() + ")");
        m_text = text;
    }
    kelm::Variant toVariant() const override { return kelm::Variant(m_text); }
    void setFromVariant(const kelm::Variant& value) override { m_text = value.toString(); }
    using kelm::Property::createEditor;
    wxWindow* createEditor(kelm::Model* model, wxWindow* parent) override
    {
        calls.push_back(std::string("createEditor") + (model == nullptr ? "" : " model") +
                        (parent == nullptr ? "" : " parent"));
        return nullptr;
    }
    bool isDefault() const override { return m_text.empty(); }
    void setInherited(bool inherited) override
    {
        calls.push_back(inherited ? "setInherited(true)" : "setInherited(false)");
        m_inherited = inherited;
    }
    bool isInherited() const override { return m_inherited; }
    void detach() override {}

    std::vector<std::string> calls;

private:
    kelm::String m_name{L"p"};
    kelm::String m_label{L"Label"};
    kelm::String m_description{L"Help"};
    kelm::String m_text;
    bool m_inherited = false;
};

// Never shown; reports its destruction.
class Editor : public wxWindow
{
public:
    explicit Editor(bool& destroyed) : m_destroyed(destroyed) {}
    ~Editor() override { m_destroyed = true; }

private:
    bool& m_destroyed;
};

// The element "p" as the property saves itself into it.
inline std::string savedElement(kelm::Property& property)
{
    kelm::ArchiveXmlDoc saving(kelm::Archive::Save);
    {
        kelm::ArchiveElementScope scope(saving, saving.beginElement(L"p"));
        property.serialize(saving);
    }
    std::string text;
    saving.toUtf8(text);
    return text.substr(text.find("<p"));
}

// Loads the property from the element "p" of xml.
inline void loadElement(kelm::Property& property, const std::string& xml)
{
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>" + xml;
    kelm::ArchiveXmlDoc loading(kelm::Archive::Load);
    loading.parse(text.data(), text.data() + text.size());
    ASSERT_TRUE(loading.beginElement(L"p"));
    property.serialize(loading);
    loading.endElement();
}

// Logs "changed" for every call; may run a hook.
class LoggingPropertyListener : public kelm::PropertyListener
{
public:
    explicit LoggingPropertyListener(std::vector<std::string>& log, std::string name = "changed")
        : m_log(log), m_name(std::move(name))
    {
    }
    void propertyChanged(kelm::Property* /*property*/) override
    {
        m_log.push_back(m_name);
        if (onChanged)
            onChanged();
    }

    std::function<void()> onChanged;

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

} // namespace testsupport
