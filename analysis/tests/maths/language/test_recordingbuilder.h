// A program builder that writes each call it receives as one short text, so a test compares the
// whole postfix stream with one string.
#pragma once

#include "maths/language/vlx_mathprogrambuilder.h"

#include <cstdint>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace test {

// Each call becomes one entry in the order it arrives, so addInteger(2) followed by addOperator(7)
// reads back from text() as "int 2, op 7". Terms that carry an offset go through named(), which
// also compares their context with expectedInfo.
class RecordingBuilder : public vlx::IMathProgramBuilder
{
public:
    void begin(const kelm::String& text) override { source = text; }
    // Empties the list alone: source, expectedInfo and infoMismatch keep their values, so a
    // mismatch seen before a clear still counts.
    void clear() override { calls.clear(); }
    void addOperator(std::int32_t code) override { add("op " + std::to_string(code)); }
    void addInteger(std::int64_t value) override { add("int " + std::to_string(value)); }
    void addUnsigned(std::uint64_t value) override { add("uns " + std::to_string(value)); }
    void addReal(double value) override
    {
        std::ostringstream text;
        // The classic locale keeps the decimal point a point whatever the global locale is. The
        // stream's default precision is six significant digits, so 0.1234567 is recorded as "real
        // 0.123457" and 2.0 as "real 2".
        text.imbue(std::locale::classic());
        text << "real " << value;
        add(text.str());
    }
    void addChannel(const kelm::String& name, std::int32_t offset, const kelm::RCPtr<vlx::MathInfo>& info) override
    {
        named("chan", name, offset, info);
    }
    void addUnits(const kelm::String& units, std::int32_t offset, const kelm::RCPtr<vlx::MathInfo>& info) override
    {
        named("units", units, offset, info);
    }
    void addVariable(const kelm::String& name, std::int32_t offset, const kelm::RCPtr<vlx::MathInfo>& info) override
    {
        named("var", name, offset, info);
    }
    void addInputVariable(const kelm::String& name, std::int32_t index, std::int32_t offset,
                          const kelm::RCPtr<vlx::MathInfo>& info) override
    {
        // The index joins the name before the offset is added: name a, index 2, offset 5 gives
        // "input a 2 @5".
        named("input", name + kelm::String(L" ") + kelm::String(std::to_wstring(index)), offset, info);
    }
    void addFunctionCall(const kelm::String& name, std::int32_t count, std::int32_t offset,
                         const kelm::RCPtr<vlx::MathInfo>& info) override
    {
        named("call", name + kelm::String(L" ") + kelm::String(std::to_wstring(count)), offset, info);
    }
    void addConstant(const kelm::String& name, std::int32_t offset, const kelm::RCPtr<vlx::MathInfo>& info) override
    {
        named("const", name, offset, info);
    }

    // The calls joined by ", ".
    std::string text() const
    {
        std::string out;
        for (const std::string& call : calls)
            out += (out.empty() ? "" : ", ") + call;
        return out;
    }

    kelm::String source;
    std::vector<std::string> calls;
    // Every named term must arrive with the context given to the parse.
    const vlx::MathInfo* expectedInfo = nullptr;
    bool infoMismatch = false;

private:
    void add(std::string call) { calls.push_back(std::move(call)); }

    void named(const char* what, const kelm::String& name, std::int32_t offset, const kelm::RCPtr<vlx::MathInfo>& info)
    {
        // Compares the pointers, not what they point to, so an equal copy counts as a mismatch.
        // With expectedInfo left null, a term must arrive with a null context.
        if (info.get() != expectedInfo)
            infoMismatch = true;
        add(std::string(what) + " " + name.toUtf8() + " @" + std::to_string(offset));
    }
};

} // namespace test
