#include "channels/vzve9_maths.h"

#include "base/vzve9_payload.h"
#include "base/vzve9_numbers.h"
#include "channels/vzve9_channelclock.h"

#include "storage_ids.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace vzve9 {

namespace {

constexpr std::uint16_t CountRecord = VID_COUNT;
constexpr std::uint16_t OperatorRecord = VID_OPERATOR;
constexpr std::uint16_t ConstantRecord = VID_DOUBLE;

enum Code : std::uint16_t
{
    Input = 0,
    Plus = 1,
    Minus = 2,
    Times = 3,
    Divide = 4,
    Open = 5,
    Close = 6,
    Comma = 7,
    Acos = 10,
    Asin = 11,
    Atan = 12,
    Cos = 13,
    Exp = 14,
    Log = 15,
    Log10 = 16,
    Pi = 17,
    Power = 18,
    Sin = 19,
    Square = 20,
    Sqrt = 21,
    Tan = 22,
    Abs = 23,
    Fail = 24,
    Min = 25,
    Max = 26,
};

constexpr double PiValue = 3.141592654;

bool isFunction(std::uint16_t code) noexcept
{
    return (code >= Acos && code <= Log10) || (code >= Power && code <= Fail);
}

double applyFunction(std::uint16_t code, double x) noexcept
{
    switch (code) {
    case Acos:
        return std::acos(x);
    case Asin:
        return std::asin(x);
    case Atan:
        return std::atan(x);
    case Cos:
        return std::cos(x);
    case Exp:
        return std::exp(x);
    case Log:
        return std::log(x);
    case Log10:
        return std::log10(x);
    case Sin:
        return std::sin(x);
    case Square:
        return x * x;
    case Sqrt:
        return std::sqrt(x);
    case Tan:
        return std::tan(x);
    case Abs:
        return std::fabs(x);
    default:
        // Fail, and nothing else reaches here: NaN is an error when combined.
        return std::nan("");
    }
}

// One reading of a token list over the sources' values. Errors end it at once.
class Evaluation
{
public:
    Evaluation(const MathToken* tokens, int count, const std::vector<SourceEntry>& sources) noexcept
        : m_tokens(tokens), m_count(count), m_sources(sources)
    {
    }

    // False on any error; a result that is not a finite number is one.
    bool run(double& result) noexcept
    {
        const Group top = group(0);
        if (!top.ok || !std::isfinite(top.value))
            return false;
        result = top.value;
        return true;
    }

private:
    enum class End
    {
        Close,
        Comma,
        List,
    };
    struct Group
    {
        bool ok;
        double value;
        End end;
    };
    static constexpr Group Error{false, 0.0, End::List};

    enum class State
    {
        Start,
        Unary,
        Operator,
        Operand,
    };

    struct Accumulator
    {
        double v = 0.0;
        State state = State::Start;
        std::uint16_t pending = Plus;

        bool combine(double x) noexcept
        {
            if (std::isnan(x))
                return false;
            switch (state) {
            case State::Start:
                v = x;
                break;
            case State::Unary:
                v = -x;
                break;
            case State::Operator:
                if (!apply(x))
                    return false;
                break;
            case State::Operand:
                return false;
            }
            state = State::Operand;
            return !std::isnan(v);
        }

        bool apply(double x) noexcept
        {
            switch (pending) {
            case Plus:
                v += x;
                return true;
            case Minus:
                v -= x;
                return true;
            case Times:
                v *= x;
                return true;
            case Divide:
                if (x == 0.0)
                    return false;
                v /= x;
                return true;
            default:
                v = std::pow(v, x);
                return true;
            }
        }

        bool operation(std::uint16_t code) noexcept
        {
            if (state == State::Start && code == Minus) {
                state = State::Unary;
                return true;
            }
            if (state != State::Operand)
                return false;
            pending = code;
            state = State::Operator;
            return true;
        }
    };

    // The group of a "(" just read, one level below `depth`.
    Group nested(int depth) noexcept
    {
        if (depth + 1 >= MathOutput::MaxGroupDepth)
            return Error;
        return group(depth + 1);
    }

    // A function's argument: the "(" must come next.
    Group argument(int depth) noexcept
    {
        if (m_pos >= m_count || m_tokens[m_pos].kind != MathToken::OperatorKind || m_tokens[m_pos].code != Open)
            return Error;
        ++m_pos;
        return nested(depth);
    }

    double input(const MathToken& token) const noexcept
    {
        const auto k = truncateSaturating<int>(token.value);
        if (k < 0 || static_cast<std::size_t>(k) >= m_sources.size())
            return std::nan("");
        return m_sources[static_cast<std::size_t>(k)].value;
    }

    // Reads up to this group's ")" or "," (a nested group) or the end of the list (the top);
    // a nested group still open at the end of the list is an error.
    Group group(int depth) noexcept
    {
        Accumulator acc;
        while (m_pos < m_count) {
            const MathToken& token = m_tokens[m_pos++];
            if (token.kind != MathToken::OperatorKind) {
                if (!acc.combine(token.value))
                    return Error;
                continue;
            }
            const std::uint16_t code = token.code;
            bool ok = true;
            if (code == Input) {
                ok = acc.combine(input(token));
            } else if (code >= Plus && code <= Divide) {
                ok = acc.operation(code);
            } else if (code == Open) {
                if (acc.state == State::Operand)
                    return Error;
                const Group inner = nested(depth);
                ok = inner.ok && acc.combine(inner.value);
            } else if (code == Close || code == Comma) {
                if (depth == 0 || acc.state == State::Unary || acc.state == State::Operator)
                    return Error;
                return {true, acc.v, code == Close ? End::Close : End::Comma};
            } else if (isFunction(code)) {
                const Group arg = argument(depth);
                if (!arg.ok)
                    return Error;
                if (code == Power) {
                    // Whatever was pending, the accumulated value is raised to the argument.
                    acc.pending = Power;
                    acc.state = State::Operator;
                    ok = acc.combine(arg.value);
                } else {
                    ok = acc.combine(applyFunction(code, arg.value));
                }
            } else if (code == Min || code == Max) {
                Group arg = argument(depth);
                if (!arg.ok)
                    return Error;
                double best = arg.value;
                while (arg.end == End::Comma) {
                    arg = nested(depth);
                    if (!arg.ok)
                        return Error;
                    best = code == Min ? std::min(best, arg.value) : std::max(best, arg.value);
                }
                ok = acc.combine(best);
            } else if (code == Pi) {
                ok = acc.combine(PiValue);
            }
            if (!ok)
                return Error;
        }
        if (depth > 0)
            return Error;
        return {true, acc.v, End::List};
    }

    const MathToken* m_tokens;
    int m_count;
    const std::vector<SourceEntry>& m_sources;
    int m_pos = 0;
};

}   // namespace

bool MathOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    switch (recordId) {
    case CountRecord: {
        const std::uint16_t count = loadU16(payload);
        if (count > 0x7FFF)
            return false;
        std::unique_ptr<MathToken[]> tokens;
        if (count > 0) {
            tokens.reset(new (std::nothrow) MathToken[count]);
            if (!tokens)
                return false;
        }
        m_tokens = std::move(tokens);
        m_capacity = static_cast<std::int16_t>(count);
        m_tokensRead = 0;
        m_inputTokens = 0;
        return true;
    }
    case OperatorRecord:
    case ConstantRecord: {
        if (m_tokensRead >= m_capacity)
            return false;
        MathToken& token = m_tokens[static_cast<std::size_t>(m_tokensRead)];
        if (recordId == ConstantRecord) {
            token = {MathToken::ConstantKind, 0, loadReal(payload)};
        } else {
            const std::uint16_t code = loadU16(payload);
            token = {MathToken::OperatorKind, code, 0.0};
            if (code == Input)
                token.value = m_inputTokens++;
        }
        ++m_tokensRead;
        return true;
    }
    default:
        return false;
    }
}

bool MathOutput::init() noexcept
{
    clearSourceValues();
    m_sourcesWithValue = 0;
    m_computed = 0;
    m_started = 1;
    // Input numbers count up from 0, so the largest is below the source count exactly when
    // there are no more input tokens than sources.
    m_valid = static_cast<std::size_t>(m_inputTokens) <= m_sources.size() ? 1 : 0;
    return true;
}

void MathOutput::setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept
{
    if (!m_started)
        return;
    const std::int16_t at = findSourceByPort(rid);
    if (at < 0)
        return;
    SourceEntry& entry = m_sources[static_cast<std::size_t>(at)];
    entry.time = time;
    if (!entry.hasValue) {
        entry.value = value;
        entry.hasValue = 1;
        ++m_sourcesWithValue;
        return;
    }
    if (value != entry.value) {
        entry.previous = entry.value;
        entry.value = value;
        m_computed = 0;
    }
}

bool MathOutput::evaluate() noexcept
{
    if (!m_started || !m_valid || static_cast<std::size_t>(m_sourcesWithValue) < m_sources.size())
        return false;
    if (!m_computed) {
        double value = 0.0;
        if (Evaluation(m_tokens.get(), m_tokensRead, m_sources).run(value)) {
            m_result = value;
            m_computed = 1;
        } else {
            m_result = ErrorValue;
        }
    }
    return true;
}

bool MathOutput::calculate() noexcept
{
    if (!evaluate())
        return false;
    if (m_sources.empty()) {
        m_time = channelClockNow();
    } else {
        m_time = m_sources[0].time;
        for (const SourceEntry& entry : m_sources)
            m_time = std::min(m_time, entry.time);
    }
    publishValue(m_result, m_time);
    return true;
}

}   // namespace vzve9
