/*
 * Turns a check model into what the status bar shows, and supplies the tint and key rules as
 * functions without state. setupCheckStatus first picks a severity from the model's counters, then
 * uses it to filter the rows for the tool tip and to choose the icon. The tint functions work on
 * the severity and elapsed time passed in, so the caller keeps the clock.
 */
#include "rules/setupcheck_statusrules.h"

#include "document/setup_checkmodel.h"

#include "base/kelm_stringarg.h"

#include <array>
#include <memory>

namespace {

constexpr int ReturnKey = 13;
constexpr int NumpadEnterKey = 370;
constexpr std::int64_t LastTintedMs = 999;

struct Kind
{
    int severity;
    const wchar_t* text;
};

// In the order they are looked for; each the index of its counter in countBySeverity.
constexpr std::array<Kind, 4> Kinds = {{
    {SetupCheckSeverity::Error, L"%0 Error(s)"},
    {SetupCheckSeverity::Warning, L"%0 Warning(s)"},
    {SetupCheckSeverity::Info, L"%0 Messages(s)"},
    {SetupCheckSeverity::Debug, L"%0 Debug(s)"},
}};

} // namespace

SetupCheckStatus setupCheckStatus(const SetupCheckModel* model, const kelm::String& registeredTip)
{
    SetupCheckStatus status;
    status.text = kelm::translate(L"No Issues");
    status.toolTip = registeredTip;
    if (model != nullptr) {
        const std::array<int, 5> counts = model->countBySeverity();
        for (std::size_t kind = 0; kind < Kinds.size(); ++kind) {
            // The first counter above zero wins, whatever the sizes: with 0 errors, 2 warnings and
            // 5 messages the text is "2 Warning(s)".
            if (counts[kind] > 0) {
                status.severity = Kinds[kind].severity;
                status.text = kelm::translate(Kinds[kind].text).arg(counts[kind]);
                break;
            }
        }
        if (!model->rows().empty()) {
            status.toolTip += L"\n\n";
            int listed = 0;
            for (const std::unique_ptr<SetupCheckItem>& row : model->rows()) {
                if (listed == StatusTipMessages)
                    break;
                // Skipped rows do not count towards the limit, so less severe messages cannot
                // crowd out those of the shown severity.
                if (row->severity != status.severity)
                    continue;
                status.toolTip += row->text;
                status.toolTip += L"\n";
                ++listed;
            }
        }
    }
    status.icon = severityIcon(status.severity);
    return status;
}

wxColour statusTint(int severity)
{
    switch (severity) {
    case SetupCheckSeverity::Error: return {170, 127, 127};
    case SetupCheckSeverity::Warning: return {170, 170, 127};
    case SetupCheckSeverity::Info: return {127, 127, 170};
    default: return {127, 127, 127};
    }
}

double tintFraction(std::int64_t elapsedMs)
{
    // Keeps the result within 1 however late the call comes: 250 ms gives 0.25, 999 ms gives
    // 0.999, 5000 ms gives 1.
    if (elapsedMs > LastTintedMs)
        return 1.0;
    return static_cast<double>(elapsedMs) / static_cast<double>(StatusTintMs);
}

bool activatesRow(int keyCode)
{
    return keyCode == ReturnKey || keyCode == NumpadEnterKey;
}
