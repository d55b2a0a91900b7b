// Stored display formulas read back: the sensor formula record as the setup holds it, and a
// reader that rebuilds a tree from the terms the way the display reads them (one precedence,
// left to right, grouping only by parentheses), so the tree printer can show it.
#pragma once

#include "base/kelm_string.h"
#include "maths/language/vlx_displayast.h"
#include "maths/language/vlx_mathvalue.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>
#include <vector>

namespace vlx {
class LogChannelInfo;
}

namespace vlx::ObsidiaMath {

struct SensorInfoRecord
{
    std::vector<FormulaTerm> terms;
    kelm::String name;
    bool autoRange = true;
    double minimum = 0.0;
    double maximum = 65535.0;
    // Entry i names the channel on input i (reference id i + 1).
    std::vector<kelm::String> inputNames;

    // From a calculated channel's item: its name, the formula of its sensor (reference 65)
    // and the names of its inputs. Never fails: absent or wrong-size values are left out.
    void load(OB5_Item channel);
    // True when the sensor item has at least one term.
    bool loadFormula(OB5_Item sensor);

    // Through a tree, with channel names; throws MathVMException for unreadable terms.
    void formulaText(kelm::String& out, bool exact = false) const;
    // Term by term, with channel names.
    void formulaTextFromTerms(kelm::String& out, bool exact = false) const;

    // Makes info the calculated log channel of this formula: name, range, the formula as its
    // script, 64-bit real samples. Throws MathVMException for unreadable terms, changing nothing.
    void applyTo(LogChannelInfo& info) const;
};

// A calculated channel's item applied to info (a record with the defaults, loaded, applied).
void loadSensorInfo(OB5_Item channel, LogChannelInfo& info);

class FormulaTermReader
{
public:
    // Deeper nesting is refused, so stored terms cannot exhaust the stack. The terms of any
    // tree that compiles nest at most two levels per node (a group and the term inside it).
    static constexpr std::int32_t MaxNesting = 2 * AstContext::MaxDepth;

    // Resets the context and reads the record's terms into it; the context's first error, or
    // ok. Syntax errors throw MathVMException "Syntax Error: ...".
    static MathParseResult readFormula(const SensorInfoRecord& record, AstContext& context);

    [[noreturn]] static void syntaxError(const kelm::String& text);

private:
    FormulaTermReader(const std::vector<FormulaTerm>& terms, AstContext& context) : m_terms(terms), m_context(context) {}

    bool more() const { return m_position < m_terms.size(); }
    const FormulaTerm& current() const;
    bool accept(std::int32_t code);
    void expect(std::int32_t code);
    bool expression();
    bool term();
    bool primary();
    bool function();
    void makeNode(std::int32_t kind, std::int32_t count, const kelm::String& name = {});

    const std::vector<FormulaTerm>& m_terms;
    AstContext& m_context;
    std::size_t m_position = 0;
    std::int32_t m_nesting = 0;
};

// The built-in constants, in their table order.
const std::vector<MathConstant>& builtinConstantList();

// A maths sensor's expression with its inputs written as the names of the channels on them:
// the sensor's own text (VID_LONG_VARSTR), else the text of its stored terms; the names come
// from the channel's references with ids 1, 2, ... up to the first missing one.
kelm::String formulaText(OB5_Item sensor, OB5_Item channel);

} // namespace vlx::ObsidiaMath
