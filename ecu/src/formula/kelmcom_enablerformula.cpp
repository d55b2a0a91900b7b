#include "formula/kelmcom_enablerformula.h"

#include "model/kelmcom_calibrationinterface.h"
#include "model/kelmcom_metaobject.h"

#include "base/kelm_exception.h"

namespace kelmcom {

std::unique_ptr<EnablerFormula> EnablerFormula::create()
{
    return std::unique_ptr<EnablerFormula>(new EnablerFormula());
}

EnablerFormula::~EnablerFormula() = default;

void EnablerFormula::setCallback(Callback callback)
{
    if (callback)
        m_callback = std::make_shared<const Callback>(std::move(callback));
    else
        m_callback.reset();
}

void EnablerFormula::setCalibration(ICalibration* calibration)
{
    if (calibration == m_calibration.get())
        return;
    m_calibration = calibration;
    rebind();
}

bool EnablerFormula::setText(const kelm::String& text)
{
    if (text == m_text && m_reporter.ok())
        return true;
    m_text = text;
    return rebind();
}

void EnablerFormula::reportFailure(const std::exception& failure)
{
    kelm::parsers::Token token;
    token.code = kelm::parsers::errors::Internal;
    token.message = failure.what();
    m_reporter.report(token);
}

bool EnablerFormula::rebind()
{
    m_receiver.unwatchAll();
    m_receiver.bind(this, &EnablerFormula::onNotification);
    m_reporter.clear();
    if (m_text.isEmpty()) {
        FormulaA2LVM::reset(m_program);
        return true;
    }
    ICalibration* calibration = m_calibration.get();
    if (calibration == nullptr) {
        // The old program points into a definition that may go away with its calibration.
        FormulaA2LVM::reset(m_program);
        m_receiver.setService(nullptr);
    } else {
        try {
            m_receiver.setService(calibration->notificationService());
            if (FormulaA2LVM::compile(m_program, m_text.toUtf8(), calibration, &m_reporter))
                for (MetaObject* object : m_program->referencedObjects())
                    m_receiver.watch(object);
        } catch (const std::exception& failure) {
            reportFailure(failure);
        }
    }
    evaluate();
    return m_reporter.ok();
}

bool EnablerFormula::evaluate()
{
    if (!m_reporter.ok())
        return true;
    // A calibration that went away leaves a program whose objects may have gone with it.
    if (m_program && m_calibration.get() == nullptr)
        FormulaA2LVM::reset(m_program);
    bool result = true;
    try {
        if (m_program && !m_program->instructions().empty())
            result = FormulaA2LVM::run(*m_program) != 0.0;
    } catch (const std::exception& failure) {
        reportFailure(failure);
        return true;
    }
    try {
        if (const std::shared_ptr<const Callback> callback = m_callback)
            (*callback)(result);
    } catch (const std::exception& failure) {
        reportFailure(failure);
    }
    return result;
}

void EnablerFormula::onNotification(const NotificationDetails& /*details*/)
{
    evaluate();
}

} // namespace kelmcom
