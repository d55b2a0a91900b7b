// The one markup tokenizer of both XML models: a state machine fed one character at a time
// that tells a handler where names, values, texts, sections and comments begin and end.
// It reads a practical subset of XML 1.0: elements, attributes, text, CDATA sections and
// comments; processing instructions are checked and only their pseudo-attributes reported;
// a "<!" declaration (a document type included) is skipped to its first ">" without reading
// anything in it, so nothing is ever declared, expanded or fetched. References are left in
// the text for the reader to decode.
//
// The byte instance takes bytes (names are then ASCII: bytes from 0x80 are no name
// characters); the wide instance takes one code point per character.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kelm {

// Start tags nested deeper than this fail the step that opens them: every consumer of a
// parsed tree may then walk it recursively without exhausting the stack.
inline constexpr int MaxMarkupDepth = 1024;

// What reading takes for a blank when it normalizes a text: TAB, LF, VT, FF, CR and the space.
inline constexpr bool isReadBlank(std::uint32_t c) noexcept
{
    return (c >= 9 && c <= 13) || c == 32;
}

// Follows a text one character at a time and tells whether normalizing its blanks would
// change it: a blank at either end, two blanks in a row, or any blank but the space. Spans
// marked by this rule take the decoding path and all others are read as they stand, so the
// one rule decides both.
class BlankNormalizingCheck
{
public:
    constexpr void take(std::uint32_t c) noexcept
    {
        if (isReadBlank(c)) {
            if (m_atStart || m_previousBlank || c != ' ')
                m_changes = true;
            m_previousBlank = true;
        } else {
            m_previousBlank = false;
        }
        m_atStart = false;
    }
    // A character a reference stands for counts as no blank.
    constexpr void takeReference() noexcept
    {
        m_previousBlank = false;
        m_atStart = false;
    }
    constexpr bool changes() const noexcept { return m_changes || m_previousBlank; }
    // take for each of count characters in a row that are all blanks, the first being first:
    // after one blank, every further one is a change.
    constexpr void takeBlanks(std::uint32_t first, std::size_t count) noexcept
    {
        if (m_atStart || m_previousBlank || first != ' ' || count > 1)
            m_changes = true;
        m_previousBlank = true;
        m_atStart = false;
    }
    // take for characters in a row none of which is a blank.
    constexpr void takeOthers() noexcept
    {
        m_previousBlank = false;
        m_atStart = false;
    }

private:
    bool m_atStart = true;
    bool m_previousBlank = false;
    bool m_changes = false;
};

// What the reader must do with the span just reported.
struct MarkupSpanFlags
{
    bool hasReference = false;       // holds an "&"
    bool needsNormalizing = false;   // normalizing its blanks would change it
    bool singleQuoted = false;       // an attribute value between apostrophes
    bool hasNonBlank = false;        // holds a character other than TAB, LF, CR and the space
};

// Handler operations, positions counting characters fed since the start (a span begin..end
// excludes end): startTag(b, e), attributeName(b, e), attributeWithoutValue(),
// attributeValue(b, e, flags), text(b, e, flags), cdata(b, e), comment(b, e), endTag(b, e)
// (an empty span for the end of an empty-element tag) and pseudoAttribute(nb, ne, vb, ve).
// A handler may throw to stop parsing.
template <class Char, class Handler>
class MarkupTokenizer
{
public:
    explicit MarkupTokenizer(Handler& handler) : m_handler(handler) {}

    // Feeds the character at position here; false when no transition accepts it, after
    // which the tokenizer must not be fed again. Inlined into the reading loop, whose state
    // then stays in registers between characters instead of going through memory per call.
    [[gnu::always_inline]] inline bool step(Char ch, std::size_t here)
    {
        const std::uint32_t c = codeOf(ch);
        switch (m_state) {
        case State::Prolog:
            if (c == '<')
                return openTag(State::Prolog);
            return isBlank(c);
        case State::TagOpen:
            if (c == '/')
                return to(State::EndTagOpen);
            if (isNameStart(c))
                return markAnd(here, State::StartTagName);
            if (c == '?')
                return to(State::PiStart);
            if (c == '!')
                return to(State::Bang);
            return false;
        case State::Bang:
            if (c == '-')
                return to(State::CommentOpen);
            if (c == '[') {
                m_keywordLength = 0;
                return to(State::CDataKeyword);
            }
            if (isNameStart(c))
                return markAnd(here, State::Declaration);
            return false;
        case State::Declaration:
            if (c == '>')
                m_state = m_returnState;
            return true;
        case State::PiStart:
            return isNameStart(c) && to(State::PiTarget);
        case State::PiTarget:
            if (isNameChar(c))
                return true;
            if (isBlank(c))
                return to(State::PiAttrs);
            return c == '?' && to(State::PiEnd);
        case State::PiAttrs:
            if (isNameChar(c)) {
                m_nameMark = here;
                return to(State::PiAttrName);
            }
            if (isBlank(c))
                return true;
            return c == '?' && to(State::PiEnd);
        case State::PiAttrName:
            if (isNameChar(c))
                return true;
            m_nameEnd = here;
            if (isBlank(c))
                return to(State::PiAfterName);
            return c == '=' && to(State::PiAfterEquals);
        case State::PiAfterName:
            if (isBlank(c))
                return true;
            return c == '=' && to(State::PiAfterEquals);
        case State::PiAfterEquals:
            if (isBlank(c))
                return true;
            if (c != '"' && c != '\'')
                return false;
            m_quote = c;
            return to(State::PiValueStart);
        case State::PiValueStart:
        case State::PiValue:
            if (c == m_quote) {
                const std::size_t begin = m_state == State::PiValue ? m_mark : here;
                m_handler.pseudoAttribute(m_nameMark, m_nameEnd, begin, here);
                return to(State::PiAttrs);
            }
            if (c == '<')
                return false;
            if (m_state == State::PiValueStart)
                return markAnd(here, State::PiValue);
            return true;
        case State::PiEnd:
            if (c == '>')
                m_state = m_returnState;
            return true;
        case State::StartTagName:
            if (isNameChar(c))
                return true;
            if (!isBlank(c) && c != '/' && c != '>')
                return false;
            if (m_openCount >= MaxMarkupDepth)
                return false;
            m_handler.startTag(m_mark, here);
            return inTag(c);
        case State::InTag:
            return inTagAt(c, here);
        case State::AttrName:
            if (isNameChar(c))
                return true;
            if (isBlank(c)) {
                m_handler.attributeName(m_mark, here);
                return to(State::AfterAttrName);
            }
            if (c == '=') {
                m_handler.attributeName(m_mark, here);
                return to(State::AfterEquals);
            }
            return false;
        case State::AfterAttrName:
            if (isBlank(c))
                return true;
            if (c == '=')
                return to(State::AfterEquals);
            // The character is then read as in InTag (step is inlined, so it cannot call
            // itself).
            m_handler.attributeWithoutValue();
            m_state = State::InTag;
            return inTagAt(c, here);
        case State::AfterEquals:
            if (isBlank(c))
                return true;
            m_flags = {};
            if (c == '"' || c == '\'') {
                m_quote = c;
                m_flags.singleQuoted = c == '\'';
                return to(State::ValueStart);
            }
            if (c == '<' || c == '>')
                return false;
            startSpan(c, here);
            return to(State::UnquotedValue);
        case State::ValueStart:
            if (c == m_quote) {
                m_handler.attributeValue(here, here, m_flags);
                return to(State::InTag);
            }
            startSpan(c, here);
            return to(State::Value);
        case State::Value:
            if (c == m_quote) {
                m_handler.attributeValue(m_mark, here, finishSpan());
                return to(State::InTag);
            }
            continueSpan(c);
            return true;
        case State::UnquotedValue:
            if (c == '"' || c == '&' || c == '\'' || c == '<' || c == '>')
                return false;
            if (isBlank(c)) {
                m_handler.attributeValue(m_mark, here, finishSpan());
                return to(State::InTag);
            }
            continueSpan(c);
            return true;
        case State::EmptyTagEnd:
            if (c != '>')
                return false;
            m_handler.endTag(here, here);
            return to(State::Content);
        case State::EndTagOpen:
            return isNameStart(c) && markAnd(here, State::EndTagName);
        case State::EndTagName:
            if (isNameChar(c))
                return true;
            if (c != '>' && !isBlank(c))
                return false;
            m_handler.endTag(m_mark, here);
            --m_openCount;
            return to(c == '>' ? State::Content : State::AfterEndTag);
        case State::AfterEndTag:
            if (isBlank(c))
                return true;
            return c == '>' && to(State::Content);
        case State::Content:
            if (c == '<')
                return openTag(State::Content);
            m_flags = {};
            startSpan(c, here);
            return to(State::Text);
        case State::Text:
            if (c == '<') {
                m_handler.text(m_mark, here, finishSpan());
                return openTag(State::Content);
            }
            continueSpan(c);
            return true;
        case State::CDataKeyword:
            m_keyword[m_keywordLength++] = static_cast<char>(c < 0x80 ? c : 0xFF);
            if (keyword() == "CDATA[") {
                m_keywordLength = 0;
                return to(State::CDataStart);
            }
            return m_keywordLength < CDataOpen.size();
        case State::CDataStart:
            m_mark = here;
            m_endMark = here;
            if (c == ']')
                m_keyword[m_keywordLength++] = ']';
            return to(State::CData);
        case State::CData:
            if (c != ']' && c != '>') {
                m_keywordLength = 0;
                return true;
            }
            // A window over the last three brackets; endMark follows its first character.
            if (m_keywordLength == 0)
                m_endMark = here;
            m_keyword[m_keywordLength++] = static_cast<char>(c);
            if (m_keywordLength > 3) {
                m_keyword[0] = m_keyword[1];
                m_keyword[1] = m_keyword[2];
                m_keyword[2] = m_keyword[3];
                m_keywordLength = 3;
                ++m_endMark;
            }
            if (keyword() == "]]>") {
                m_keywordLength = 0;
                m_handler.cdata(m_mark, m_endMark);
                m_state = m_returnState;
            }
            return true;
        case State::CommentOpen:
            return c == '-' && to(State::CommentStart);
        case State::CommentStart:
            m_mark = here;
            if (c == '-') {
                m_endMark = here;
                return to(State::CommentDash1);
            }
            return to(State::Comment);
        case State::Comment:
            if (c == '-') {
                m_endMark = here;
                return to(State::CommentDash1);
            }
            return true;
        case State::CommentDash1:
            return to(c == '-' ? State::CommentDash2 : State::Comment);
        case State::CommentDash2:
            if (c != '>')
                return false;
            m_handler.comment(m_mark, m_endMark);
            m_state = m_returnState;
            return true;
        }
        return false;
    }

    // Takes the characters from text on, up to count, that leave the state where it is and
    // tell the handler nothing: the rest of a name, a comment's characters but its dashes,
    // and a value's or text's characters but a reference and its end. Returns how many it
    // took; step goes on after them.
    std::size_t takeRun(const Char* text, std::size_t count) noexcept
    {
        std::size_t taken = 0;
        switch (m_state) {
        case State::StartTagName:
        case State::AttrName:
        case State::EndTagName:
        case State::PiTarget:
        case State::PiAttrName:
            if constexpr (Wide) {
                while (taken < count && isNameChar(codeOf(text[taken])))
                    ++taken;
                return taken;
            } else {
                return takeNameRun(text, count);
            }
        case State::Comment:
            while (taken < count && codeOf(text[taken]) != '-')
                ++taken;
            return taken;
        case State::Value:
            return takeSpanRun(text, count, m_quote);
        case State::Text:
            return takeSpanRun(text, count, '<');
        default:
            return 0;
        }
    }

    // Feeds text[0, count), the characters from position at on, as step and takeRun would
    // feed them: the byte reader's loop. The transitions a document is mostly made of (tags,
    // attributes with quoted values, texts) are taken here in one dispatch per character
    // that changes the state, the others through step. at names the character being read
    // whenever the handler is called, so a handler that throws is placed; at the end it
    // names the first character not taken. False when a character was refused (at names
    // it), after which the tokenizer must not be fed again.
    bool feed(const Char* text, std::size_t count, std::uint64_t& at)
    {
        static_assert(!Wide, "the wide instance is fed by step");
        const std::uint64_t base = at;
        std::size_t i = 0;
        while (i < count) {
            const std::uint32_t c = codeOf(text[i]);
            const std::size_t here = static_cast<std::size_t>(base + i);
            switch (m_state) {
            case State::Content:
                ++i;
                if (c == '<') {
                    openTag(State::Content);
                    continue;
                }
                m_flags = {};
                startSpan(c, here);
                m_state = State::Text;
                i += takeByteSpanRun(text + i, count - i, '<');
                continue;
            case State::Text:
                ++i;
                if (c == '<') {
                    at = here;
                    m_handler.text(m_mark, here, finishSpan());
                    openTag(State::Content);
                    continue;
                }
                continueSpan(c);
                i += takeByteSpanRun(text + i, count - i, '<');
                continue;
            case State::TagOpen:
                if (isNameStart(c)) {
                    m_mark = here;
                    m_state = State::StartTagName;
                    ++i;
                    i += takeNameRun(text + i, count - i);
                    continue;
                }
                if (c == '/') {
                    m_state = State::EndTagOpen;
                    ++i;
                    continue;
                }
                break;
            case State::EndTagOpen:
                if (isNameStart(c)) {
                    m_mark = here;
                    m_state = State::EndTagName;
                    ++i;
                    i += takeNameRun(text + i, count - i);
                    continue;
                }
                break;
            case State::StartTagName:
                if ((c == '>' || c == '/' || isBlank(c)) && m_openCount < MaxMarkupDepth) {
                    at = here;
                    m_handler.startTag(m_mark, here);
                    inTag(c);
                    ++i;
                    continue;
                }
                break;
            case State::EndTagName:
                if (c == '>') {
                    at = here;
                    m_handler.endTag(m_mark, here);
                    --m_openCount;
                    m_state = State::Content;
                    ++i;
                    continue;
                }
                break;
            case State::InTag:
                if (isNameChar(c)) {
                    m_mark = here;
                    m_state = State::AttrName;
                    ++i;
                    i += takeNameRun(text + i, count - i);
                    continue;
                }
                if (c == '>' || c == '/' || isBlank(c)) {
                    inTag(c);
                    ++i;
                    continue;
                }
                break;
            case State::AttrName:
                if (c == '=') {
                    at = here;
                    m_handler.attributeName(m_mark, here);
                    m_state = State::AfterEquals;
                    ++i;
                    continue;
                }
                break;
            case State::AfterEquals:
                if (c == '"' || c == '\'') {
                    m_flags = {};
                    m_quote = c;
                    m_flags.singleQuoted = c == '\'';
                    m_state = State::ValueStart;
                    ++i;
                    continue;
                }
                break;
            case State::ValueStart:
            case State::Value:
                ++i;
                if (c == m_quote) {
                    at = here;
                    if (m_state == State::Value)
                        m_handler.attributeValue(m_mark, here, finishSpan());
                    else
                        m_handler.attributeValue(here, here, m_flags);
                    m_state = State::InTag;
                    continue;
                }
                if (m_state == State::Value) {
                    continueSpan(c);
                } else {
                    startSpan(c, here);
                    m_state = State::Value;
                }
                i += takeByteSpanRun(text + i, count - i, m_quote);
                continue;
            case State::EmptyTagEnd:
                if (c == '>') {
                    at = here;
                    m_handler.endTag(here, here);
                    m_state = State::Content;
                    ++i;
                    continue;
                }
                break;
            default:
                break;
            }
            at = here;
            if (!step(text[i], here))
                return false;
            ++i;
            i += takeRun(text + i, count - i);
        }
        at = base + count;
        return true;
    }

    // Start tags seen minus end tags seen; empty-element tags count for neither.
    int openCount() const noexcept { return m_openCount; }
    // Outside every tag, comment, section and declaration: where a text may end.
    bool atRest() const noexcept
    {
        return m_state == State::Prolog || m_state == State::Content || m_state == State::Text;
    }

    static constexpr bool isBlank(std::uint32_t c) noexcept { return c == 9 || c == 10 || c == 13 || c == 32; }

    static constexpr bool isNameStart(std::uint32_t c) noexcept
    {
        if (c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            return true;
        if (!Wide || c < 0xC0 || c > 0xEFFFF)
            return false;
        return c != 0xD7 && c != 0xF7 && !(c >= 0x300 && c <= 0x36F) && c != 0x37E && !(c >= 0x2000 && c <= 0x200B) &&
               !(c >= 0x2010 && c <= 0x206F) && !(c >= 0x2190 && c <= 0x2BFF) && !(c >= 0x2FF0 && c <= 0x3000) &&
               !(c >= 0xD800 && c <= 0xF8FF) && !(c >= 0xFDD0 && c <= 0xFDEF) && c != 0xFFFE && c != 0xFFFF;
    }

    static constexpr bool isNameChar(std::uint32_t c) noexcept
    {
        if (isNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9'))
            return true;
        return Wide && (c == 0xB7 || (c >= 0x300 && c <= 0x36F) || c == 0x203F || c == 0x2040);
    }

    // What the runs of the byte instance ask of a byte, as bits of one table entry made from
    // the predicates above: a run then costs one look-up per byte.
    static constexpr std::uint8_t NameCharClass = 1;
    static constexpr std::uint8_t ReadBlankClass = 2;
    static constexpr std::uint8_t ReferenceClass = 4;   // "&"
    static constexpr std::uint8_t TagOpenClass = 8;     // "<", the end of a text
    static constexpr std::uint8_t QuoteClass = 16;      // the end of a value between quotes
    static constexpr std::uint8_t ApostropheClass = 32; // the end of a value between apostrophes
    static constexpr std::uint8_t MarkupBlankClass = 64; // isBlank: TAB, LF, CR and the space

    static constexpr std::uint8_t byteClassOf(std::uint32_t c) noexcept
    {
        std::uint8_t bits = 0;
        if (!Wide && isNameChar(c))
            bits |= NameCharClass;
        if (isReadBlank(c))
            bits |= ReadBlankClass;
        if (c == '&')
            bits |= ReferenceClass;
        if (c == '<')
            bits |= TagOpenClass;
        if (c == '"')
            bits |= QuoteClass;
        if (c == '\'')
            bits |= ApostropheClass;
        if (isBlank(c))
            bits |= MarkupBlankClass;
        return bits;
    }

private:
    static constexpr bool Wide = sizeof(Char) > 1;
    static constexpr std::string_view CDataOpen = "CDATA[";

    enum class State : std::uint8_t
    {
        Prolog,
        TagOpen,
        Bang,
        Declaration,
        PiStart,
        PiTarget,
        PiAttrs,
        PiAttrName,
        PiAfterName,
        PiAfterEquals,
        PiValueStart,
        PiValue,
        PiEnd,
        StartTagName,
        InTag,
        AttrName,
        AfterAttrName,
        AfterEquals,
        ValueStart,
        Value,
        UnquotedValue,
        EmptyTagEnd,
        EndTagOpen,
        EndTagName,
        AfterEndTag,
        Content,
        Text,
        CDataKeyword,
        CDataStart,
        CData,
        CommentOpen,
        CommentStart,
        Comment,
        CommentDash1,
        CommentDash2,
    };

    static constexpr std::array<std::uint8_t, 256> ByteClasses = [] {
        std::array<std::uint8_t, 256> classes{};
        for (std::uint32_t c = 0; c < classes.size(); ++c)
            classes[c] = byteClassOf(c);
        return classes;
    }();

    static std::uint8_t classOf(Char ch) noexcept { return ByteClasses[static_cast<unsigned char>(ch)]; }

    static constexpr std::uint32_t codeOf(Char ch) noexcept
    {
        if constexpr (Wide)
            return static_cast<std::uint32_t>(ch);
        else
            return static_cast<unsigned char>(ch);
    }

    bool to(State next) noexcept
    {
        m_state = next;
        return true;
    }

    bool markAnd(std::size_t here, State next) noexcept
    {
        m_mark = here;
        return to(next);
    }

    bool openTag(State from) noexcept
    {
        m_returnState = from;
        return to(State::TagOpen);
    }

    // A character between a start tag's attributes: a name starts one, the rest as inTag.
    bool inTagAt(std::uint32_t c, std::size_t here)
    {
        if (isNameChar(c))
            return markAnd(here, State::AttrName);
        return inTag(c);
    }

    // The end of a start tag's name or of an attribute: the same characters close the tag.
    bool inTag(std::uint32_t c)
    {
        if (isBlank(c))
            return to(State::InTag);
        if (c == '/')
            return to(State::EmptyTagEnd);
        if (c != '>')
            return false;
        ++m_openCount;
        return to(State::Content);
    }

    // The rest of a name in the byte instance, one table look-up per byte.
    static std::size_t takeNameRun(const Char* text, std::size_t count) noexcept
    {
        std::size_t taken = 0;
        while (taken < count && (classOf(text[taken]) & NameCharClass) != 0)
            ++taken;
        return taken;
    }

    // A span's characters up to its end or a reference, in runs of blanks and runs of other
    // characters. The blank check takes the same step for every character of a run after
    // its first two, so it is given only those.
    std::size_t takeSpanRun(const Char* text, std::size_t count, std::uint32_t end) noexcept
    {
        if constexpr (!Wide)
            return takeByteSpanRun(text, count, end);
        std::size_t taken = 0;
        while (taken < count) {
            const std::uint32_t first = codeOf(text[taken]);
            if (first == end || first == '&')
                break;
            const bool blank = isReadBlank(first);
            std::size_t run = taken + 1;
            while (run < count && isReadBlank(codeOf(text[run])) == blank && codeOf(text[run]) != end &&
                   codeOf(text[run]) != '&')
                ++run;
            continueSpan(first);
            if (run - taken > 1)
                continueSpan(codeOf(text[taken + 1]));
            // Blanks past the first two are not seen above: a vertical tab or form feed among
            // them is no markup blank.
            for (std::size_t at = taken + 2; blank && at < run; ++at)
                m_flags.hasNonBlank |= !isBlank(codeOf(text[at]));
            taken = run;
        }
        return taken;
    }

    // takeSpanRun with one table look-up per byte: the same runs, each given to the blank
    // check at once. Inlined where feed takes a span: most values and texts are a few bytes,
    // which cost less than the call. A run of blanks ends where a vertical tab or form feed
    // begins or ends, so that each run is all markup blanks or none; to the blank check, two
    // runs of blanks in a row are one longer run.
    [[gnu::always_inline]] inline std::size_t takeByteSpanRun(const Char* text, std::size_t count,
                                                              std::uint32_t end) noexcept
    {
        const std::uint8_t stop =
            ReferenceClass | (end == '<' ? TagOpenClass : end == '"' ? QuoteClass : ApostropheClass);
        constexpr std::uint8_t blanks = ReadBlankClass | MarkupBlankClass;
        const std::uint8_t asked = stop | blanks;
        std::size_t taken = 0;
        while (taken < count) {
            const std::uint8_t first = classOf(text[taken]);
            if ((first & stop) != 0)
                break;
            const std::uint8_t same = first & blanks;
            std::size_t run = taken + 1;
            while (run < count && (classOf(text[run]) & asked) == same)
                ++run;
            if (same != 0)
                m_blanks.takeBlanks(codeOf(text[taken]), run - taken);
            else
                m_blanks.takeOthers();
            m_flags.hasNonBlank |= (same & MarkupBlankClass) == 0;
            taken = run;
        }
        return taken;
    }

    // A span whose blanks reading would normalize must take the decoding path; read as it
    // stands, a stored text would read one way before it is written and another way after.
    void startSpan(std::uint32_t c, std::size_t here) noexcept
    {
        m_mark = here;
        m_blanks = BlankNormalizingCheck();
        continueSpan(c);
    }

    const MarkupSpanFlags& finishSpan() noexcept
    {
        m_flags.needsNormalizing = m_blanks.changes();
        return m_flags;
    }

    void continueSpan(std::uint32_t c) noexcept
    {
        m_flags.hasNonBlank |= !isBlank(c);
        if (c == '&') {
            m_flags.hasReference = true;
            m_blanks.takeReference();
        } else {
            m_blanks.take(c);
        }
    }

    std::string_view keyword() const noexcept { return {m_keyword, m_keywordLength}; }

    Handler& m_handler;
    State m_state = State::Prolog;
    State m_returnState = State::Prolog;
    std::size_t m_mark = 0;
    std::size_t m_endMark = 0;
    std::size_t m_nameMark = 0;
    std::size_t m_nameEnd = 0;
    std::uint32_t m_quote = '"';
    MarkupSpanFlags m_flags;
    BlankNormalizingCheck m_blanks;
    char m_keyword[6] = {};
    std::size_t m_keywordLength = 0;
    int m_openCount = 0;
};

} // namespace kelm
