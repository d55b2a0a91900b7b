#include "gui/edits/kelm_gui_wx_numberedit.h"

#include "base/kelm_stringarg.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "text/kelm_numbertext.h"
#include "text/kelm_stringconvert.h"

#include <wx/sizer.h>

#include <cmath>
#include <optional>
#include <utility>

namespace kelm::gui::wx {

std::uint64_t doubleToUInt64(double value)
{
    constexpr double TwoTo63 = 9223372036854775808.0;
    if (std::isnan(value) || value <= 0)
        return 0;
    if (value >= 18446744073709551615.0)
        return UINT64_MAX;
    if (value >= TwoTo63)
        return static_cast<std::uint64_t>(value - TwoTo63) | (std::uint64_t{1} << 63);
    return static_cast<std::uint64_t>(value);
}

namespace {

// The conversions read digits up to the first stray character; a typed value wants the
// whole text as one number of the base, else none.
std::optional<std::int64_t> parseSigned(const String& text, int base)
{
    bool ok = false;
    const std::int64_t value =
        pattern::wholeNumber(text, base, true, true) ? StringToInt64(text, &ok, base) : 0;
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<std::uint64_t> parseUnsigned(const String& text, int base)
{
    bool ok = false;
    const std::uint64_t value =
        pattern::wholeNumber(text, base, false, true) ? StringToUInt64(text, &ok, base) : 0;
    return ok ? std::optional(value) : std::nullopt;
}

std::int64_t clampToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9223372036854775807.0)
        return INT64_MAX;
    if (value <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<std::int64_t>(value);
}

} // namespace

// --- IntEdit. ---

IntEdit::IntEdit(wxWindow* parent, std::int64_t value, int base, long style)
    : TextEdit(parent, String::number(static_cast<long long>(value), base), style), m_base(base)
{
    setValidator(makeRC<IntValidator>(base));
    // Every commit: Enter sends again what is committed, even unchanged or put back by the
    // validator; leaving sends only what the user changed.
    editingFinished.connect(this, &IntEdit::onCommit);
}

void IntEdit::setValue(std::int64_t value)
{
    TextEdit::setValue(String::number(static_cast<long long>(value), m_base));
}

std::int64_t IntEdit::number() const
{
    return parseSigned(String(GetValue()), m_base).value_or(0);
}

void IntEdit::onCommit(const String& text)
{
    if (const auto value = parseSigned(text, m_base))
        valueChanged.emit(*value);
}

void IntEdit::setBuddyValue(double value)
{
    setValue(clampToInt64(value));
    Update();
    valueChanged.emit(number());
}

// --- UIntEdit. ---

UIntEdit::UIntEdit(wxWindow* parent, std::uint64_t value, int base, long style)
    : TextEdit(parent, String::number(static_cast<unsigned long long>(value), base), style), m_base(base)
{
    setValidator(makeRC<UIntValidator>(base));
    editingFinished.connect(this, &UIntEdit::onCommit);
}

UIntEdit::UIntEdit(wxWindow* parent, std::uint64_t value, std::uint64_t minimum, std::uint64_t maximum,
                   unsigned minimumDigits, int base, long style)
    : TextEdit(parent, String::number(static_cast<unsigned long long>(value), base), style), m_base(base)
{
    auto validator = makeRC<UIntValidator>(maximum, base, minimumDigits);
    validator->minimum = minimum;
    setValidator(validator);
    editingFinished.connect(this, &UIntEdit::onCommit);
}

void UIntEdit::setValue(std::uint64_t value)
{
    TextEdit::setValue(String::number(static_cast<unsigned long long>(value), m_base));
}

std::uint64_t UIntEdit::number() const
{
    return parseUnsigned(String(GetValue()), m_base).value_or(0);
}

void UIntEdit::allowEmpty(bool allow)
{
    m_allowEmpty = allow;
    if (auto* const validator = dynamic_cast<UIntValidator*>(this->validator().get()))
        validator->allowEmpty = allow;
}

void UIntEdit::onCommit(const String& text)
{
    // The unsigned parse: the validator admits values above the signed range.
    if (const auto value = parseUnsigned(text, m_base))
        valueChanged.emit(*value);
}

void UIntEdit::setBuddyValue(double value)
{
    setValue(doubleToUInt64(value));
    Update();
    valueChanged.emit(number());
}

// --- DoubleEdit. ---

DoubleEdit::DoubleEdit(wxWindow* parent, double value, long style)
    : TextEdit(parent, doubleToString(value), style), m_value(value), m_validator(makeRC<DoubleValidator>())
{
    setValidator(m_validator);
    editingFinished.connect(this, &DoubleEdit::onCommit);
}

double DoubleEdit::roundAndClamp(double value) const
{
    if (std::isnan(value))
        return value;
    return clamp(roundToDecimals(value, m_roundDigits));
}

double DoubleEdit::clamp(double value) const
{
    if (m_minimum != -DBL_MAX) {
        if (value > m_maximum)
            return m_maximum;
        if (value < m_minimum)
            return m_minimum;
        return value;
    }
    if (m_maximum != DBL_MAX && value > m_maximum)
        return m_maximum;
    return value;
}

void DoubleEdit::reclamp()
{
    const double clamped = clamp(m_value);
    if (clamped != m_value || std::isnan(m_value))
        setValue(clamped);
}

void DoubleEdit::setValue(double value)
{
    m_value = roundAndClamp(value);
    TextEdit::setValue(formatValue());
}

void DoubleEdit::setValue(const String& text)
{
    const GuardedPtr<GuardedObject> self(this);
    TextEdit::setValue(text);
    if (self.get() != nullptr)
        parseText(String(GetValue()));
}

String DoubleEdit::formatValue() const
{
    if (m_allowEmpty && std::isnan(m_value))
        return {};
    if (m_formatter)
        return m_formatter(m_value);
    String text;
    if (m_decimals >= 0) {
        formatNumberTo(m_value, 'f', m_decimals, text);
        return text;
    }
    if (m_maxDecimals >= 0) {
        formatNumberTo(m_value, 'f', m_maxDecimals, text);
        if (text.find(L'.') != String::npos) {
            while (text.EndsWith(L"0"))
                text.RemoveLast();
            if (text.EndsWith(L"."))
                text.RemoveLast();
            // A small negative value whose digits all went is no "-0".
            if (text == L"-0")
                text = L"0";
        }
        return text;
    }
    return doubleToString(m_value);
}

bool DoubleEdit::parseText(const String& text)
{
    if (text.empty() && m_allowEmpty) {
        m_value = std::nan("");
        return true;
    }
    bool ok = false;
    const double value = StringToDouble(text, &ok);
    if (!ok || text.empty())
        return false;
    // The digits as typed round, not the binary value they read as.
    if (const std::optional<double> typed = roundDecimalText(text.toUtf8(), m_roundDigits); typed && m_roundDigits >= 0)
        m_value = clamp(*typed);
    else
        m_value = roundAndClamp(value);
    return true;
}

void DoubleEdit::updateText()
{
    const String text = formatValue();
    if (text != String(GetValue()))
        TextEdit::setValue(text);
}

void DoubleEdit::setMinimum(double minimum)
{
    m_minimum = minimum;
    reclamp();
}

void DoubleEdit::setMaximum(double maximum)
{
    m_maximum = maximum;
    reclamp();
}

void DoubleEdit::setAllowEmpty(bool allow)
{
    m_allowEmpty = allow;
    m_validator->allowEmpty = allow;
}

void DoubleEdit::setDecimals(int decimals)
{
    if (decimals == m_decimals)
        return;
    m_decimals = decimals;
    updateText();
}

void DoubleEdit::setMaxDecimals(int maxDecimals)
{
    if (maxDecimals == m_maxDecimals)
        return;
    m_maxDecimals = maxDecimals;
    updateText();
}

void DoubleEdit::setFormatter(std::function<String(double)> formatter)
{
    m_formatter = std::move(formatter);
    updateText();
}

void DoubleEdit::setRoundDigits(int digits)
{
    if (digits == m_roundDigits)
        return;
    m_roundDigits = digits;
    const double rounded = roundAndClamp(m_value);
    if (rounded != m_value) {
        m_value = rounded;
        updateText();
    }
}

void DoubleEdit::onCommit(const String& text)
{
    const GuardedPtr<GuardedObject> self(this);
    // Every commit of a number is reported, an unchanged one too, as the integer edits do:
    // Enter is how the user applies the shown value again.
    if (parseText(text))
        valueChanged.emit(m_value);
    if (self.get() != nullptr)
        updateText();
}

void DoubleEdit::setBuddyValue(double value)
{
    if (value == m_value && !std::isnan(value) && !std::isnan(m_value))
        return;
    setValue(value);
    Update();
    valueChanged.emit(m_value);
}

BuddyRange DoubleEdit::buddyRange() const
{
    const int digits = std::max(m_decimals, m_roundDigits);
    return {m_minimum, m_maximum, digits > 0 ? std::pow(10.0, -digits) : 0.1};
}

std::shared_ptr<SettingsProperty> DoubleEdit::valueSetting(const String& key)
{
    const GuardedPtr<DoubleEdit> self(this);
    return std::make_shared<SettingsPropertyLambda>(
        key,
        [self]() -> Variant {
            if (DoubleEdit* const edit = self.get())
                return Variant(String(edit->GetValue()));
            return Variant(nullptr);
        },
        [self](const Variant& value) {
            DoubleEdit* const edit = self.get();
            if (edit == nullptr || value.kind() == VariantKind::Null || value.kind() == VariantKind::Empty)
                return;
            bool ok = false;
            const String text = value.toString(&ok);
            if (ok)
                edit->setValue(text);
        });
}

// --- UIntEditWithHexOption. ---

UIntEditWithHexOption::UIntEditWithHexOption(wxWindow* parent, std::uint64_t value, long style)
    : Panel(parent, style), m_validator(makeRC<UIntValidator>(10))
{
    m_edit = new UIntEdit(this, value, 10, 0);
    m_hexBox = new CheckBox(this, translate(L"hex"));
    m_hexBox->toggled.connect(this, &UIntEditWithHexOption::setHex);
    auto* const row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_edit, 1, wxEXPAND | wxALL, standardPadding());
    row->Add(m_hexBox, 0, wxEXPAND);
    m_edit->setValidator(m_validator);
    m_edit->editingFinished.connect(this, &UIntEditWithHexOption::onCommit);
    SetSizerAndFit(row);
}

void UIntEditWithHexOption::setHex(bool hex)
{
    m_hexBox->SetValue(hex);
    const std::uint64_t value = number();
    const int base = hex ? 16 : 10;
    m_validator->setBase(base);
    m_validator->setMinDigits(hex ? m_hexDigits : 0);
    m_edit->setBase(base);
    setValue(value);
}

bool UIntEditWithHexOption::isHex() const
{
    return m_hexBox->GetValue();
}

std::uint64_t UIntEditWithHexOption::number() const
{
    return parseUnsigned(String(m_edit->GetValue()), m_validator->base()).value_or(0);
}

void UIntEditWithHexOption::setValue(std::uint64_t value)
{
    String text = String::number(static_cast<unsigned long long>(value), m_validator->base());
    m_edit->TextEdit::setValue(text);
}

void UIntEditWithHexOption::showMultipleValues()
{
    m_edit->showMultipleValues();
}

void UIntEditWithHexOption::onCommit(const String& text)
{
    if (const auto value = parseUnsigned(text, m_validator->base()))
        valueChanged.emit(*value);
}

void UIntEditWithHexOption::setBuddyValue(double value)
{
    setValue(doubleToUInt64(value));
    Update();
    valueChanged.emit(number());
}

} // namespace kelm::gui::wx
