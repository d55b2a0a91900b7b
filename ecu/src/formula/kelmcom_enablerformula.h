// EnablerFormula: an enable rule bound to one calibration and kept up to date. It compiles its
// text against the calibration, watches every object the text references, and on each change of
// one of them evaluates again and calls its owner back with the result. A rule with errors, or
// without a calibration to read, enables.
#pragma once

#include "formula/kelmcom_formulavm.h"
#include "notify/kelmcom_notification.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "xml/kelm_parserdiagnostics.h"

#include <functional>
#include <memory>

namespace kelmcom {

class ICalibration;

class EnablerFormula : public kelm::GuardedObject
{
public:
    using Callback = std::function<void(bool)>;

    // Empty text, no errors, no program, no calibration, an unbound receiver, no callback.
    static std::unique_ptr<EnablerFormula> create();

    EnablerFormula(const EnablerFormula&) = delete;
    EnablerFormula& operator=(const EnablerFormula&) = delete;
    ~EnablerFormula() override;

    // A calibration other than the usable one held (or none) is taken and the rule rebinds.
    void setCalibration(ICalibration* calibration);
    // True at once for the same text while there are no errors; otherwise takes the text,
    // rebinds and tells whether that went without errors.
    bool setText(const kelm::String& text);
    // Nothing is evaluated. A callback may replace itself while it runs.
    void setCallback(Callback callback);
    // True while there are errors (without calling back); otherwise runs the program (true
    // without one, a NaN result counting as true) and calls back with the result.
    bool evaluate();
    void onNotification(const NotificationDetails& details);

    const kelm::String& text() const noexcept { return m_text; }
    // The errors since the last rebind: compile problems, and run and callback failures (code 1).
    const kelm::parsers::ListReporter& reporter() const noexcept { return m_reporter; }
    // Null while nothing is compiled.
    const FormulaA2LVM* program() const noexcept { return m_program.get(); }
    ICalibration* calibration() const noexcept { return m_calibration.get(); }

private:
    EnablerFormula() = default;

    bool rebind();
    // Records the failure as a code-1 problem with no location.
    void reportFailure(const std::exception& failure);

    // Destroyed in reverse: the callback first, then the receiver (which stops watching), the
    // calibration, the program, the reporter and the text.
    kelm::String m_text;
    kelm::parsers::ListReporter m_reporter;
    FormulaA2LVM::Holder m_program;
    kelm::GuardedPtr<ICalibration> m_calibration;
    NotificationReceiver m_receiver;
    // Shared so that a call in progress keeps its function object when the owner replaces it.
    std::shared_ptr<const Callback> m_callback;
};

} // namespace kelmcom
