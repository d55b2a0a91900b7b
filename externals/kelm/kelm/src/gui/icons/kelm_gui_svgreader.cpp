/*
 * Turns the text of an SVG document into paths, attributes and gradients of a path_renderer. The
 * scanner is a state machine that takes one character at a time and reports names, values and text
 * as pointer pairs into the document text, without copying. The reader holds back each start tag
 * until the next event, because its attributes arrive after its name; start_element then handles
 * the element with all its attributes at once. Groups push and pop the renderer's attribute stack,
 * shapes put their geometry and attributes between begin_path and end_path, and gradient elements
 * fill the renderer's current gradient. The scanner stops quietly at a character it cannot accept,
 * while values that cannot be used in a handler raise an exception that passes out of parse.
 */
#include "gui/icons/kelm_gui_svgreader.h"

#include "gui/icons/kelm_gui_svgexception.h"
#include "gui/icons/kelm_gui_svgnumber.h"

#include <agg_rounded_rect.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace agg::svg {

namespace {

// ---- Scanner character classes ---------------------------------------------------------

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes from 0x80 up belong to the multi-byte characters that XML names allow.
bool is_name_start(char c)
{
    // Plain char may be signed, and a byte such as 0xC3 would then be negative and fail the
    // comparison with 0x80, so the test runs on the unsigned value.
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}

// Digits, "-" and "." may continue a name but not begin one, which is why the scanner tests the
// first character with is_name_start and the following ones here.
bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// ---- Colours ---------------------------------------------------------------------------

struct named_color
{
    const char* name;
    unsigned char r, g, b, a;
};

// Sorted byte-wise for the binary search; the last entry stands for transparent black.
constexpr named_color ColorNames[] = {
    {"aliceblue", 240, 248, 255, 255},
    {"antiquewhite", 250, 235, 215, 255},
    {"aqua", 0, 255, 255, 255},
    {"aquamarine", 127, 255, 212, 255},
    {"azure", 240, 255, 255, 255},
    {"beige", 245, 245, 220, 255},
    {"bisque", 255, 228, 196, 255},
    {"black", 0, 0, 0, 255},
    {"blanchedalmond", 255, 235, 205, 255},
    {"blue", 0, 0, 255, 255},
    {"blueviolet", 138, 43, 226, 255},
    {"brown", 165, 42, 42, 255},
    {"burlywood", 222, 184, 135, 255},
    {"cadetblue", 95, 158, 160, 255},
    {"chartreuse", 127, 255, 0, 255},
    {"chocolate", 210, 105, 30, 255},
    {"coral", 255, 127, 80, 255},
    {"cornflowerblue", 100, 149, 237, 255},
    {"cornsilk", 255, 248, 220, 255},
    {"crimson", 220, 20, 60, 255},
    {"cyan", 0, 255, 255, 255},
    {"darkblue", 0, 0, 139, 255},
    {"darkcyan", 0, 139, 139, 255},
    {"darkgoldenrod", 184, 134, 11, 255},
    {"darkgray", 169, 169, 169, 255},
    {"darkgreen", 0, 100, 0, 255},
    {"darkgrey", 169, 169, 169, 255},
    {"darkkhaki", 189, 183, 107, 255},
    {"darkmagenta", 139, 0, 139, 255},
    {"darkolivegreen", 85, 107, 47, 255},
    {"darkorange", 255, 140, 0, 255},
    {"darkorchid", 153, 50, 204, 255},
    {"darkred", 139, 0, 0, 255},
    {"darksalmon", 233, 150, 122, 255},
    {"darkseagreen", 143, 188, 143, 255},
    {"darkslateblue", 72, 61, 139, 255},
    {"darkslategray", 47, 79, 79, 255},
    {"darkslategrey", 47, 79, 79, 255},
    {"darkturquoise", 0, 206, 209, 255},
    {"darkviolet", 148, 0, 211, 255},
    {"deeppink", 255, 20, 147, 255},
    {"deepskyblue", 0, 191, 255, 255},
    {"dimgray", 105, 105, 105, 255},
    {"dimgrey", 105, 105, 105, 255},
    {"dodgerblue", 30, 144, 255, 255},
    {"firebrick", 178, 34, 34, 255},
    {"floralwhite", 255, 250, 240, 255},
    {"forestgreen", 34, 139, 34, 255},
    {"fuchsia", 255, 0, 255, 255},
    {"gainsboro", 220, 220, 220, 255},
    {"ghostwhite", 248, 248, 255, 255},
    {"gold", 255, 215, 0, 255},
    {"goldenrod", 218, 165, 32, 255},
    {"gray", 128, 128, 128, 255},
    {"green", 0, 128, 0, 255},
    {"greenyellow", 173, 255, 47, 255},
    {"grey", 128, 128, 128, 255},
    {"honeydew", 240, 255, 240, 255},
    {"hotpink", 255, 105, 180, 255},
    {"indianred", 205, 92, 92, 255},
    {"indigo", 75, 0, 130, 255},
    {"ivory", 255, 255, 240, 255},
    {"khaki", 240, 230, 140, 255},
    {"lavender", 230, 230, 250, 255},
    {"lavenderblush", 255, 240, 245, 255},
    {"lawngreen", 124, 252, 0, 255},
    {"lemonchiffon", 255, 250, 205, 255},
    {"lightblue", 173, 216, 230, 255},
    {"lightcoral", 240, 128, 128, 255},
    {"lightcyan", 224, 255, 255, 255},
    {"lightgoldenrodyellow", 250, 250, 210, 255},
    {"lightgray", 211, 211, 211, 255},
    {"lightgreen", 144, 238, 144, 255},
    {"lightgrey", 211, 211, 211, 255},
    {"lightpink", 255, 182, 193, 255},
    {"lightsalmon", 255, 160, 122, 255},
    {"lightseagreen", 32, 178, 170, 255},
    {"lightskyblue", 135, 206, 250, 255},
    {"lightslategray", 119, 136, 153, 255},
    {"lightslategrey", 119, 136, 153, 255},
    {"lightsteelblue", 176, 196, 222, 255},
    {"lightyellow", 255, 255, 224, 255},
    {"lime", 0, 255, 0, 255},
    {"limegreen", 50, 205, 50, 255},
    {"linen", 250, 240, 230, 255},
    {"magenta", 255, 0, 255, 255},
    {"maroon", 128, 0, 0, 255},
    {"mediumaquamarine", 102, 205, 170, 255},
    {"mediumblue", 0, 0, 205, 255},
    {"mediumorchid", 186, 85, 211, 255},
    {"mediumpurple", 147, 112, 219, 255},
    {"mediumseagreen", 60, 179, 113, 255},
    {"mediumslateblue", 123, 104, 238, 255},
    {"mediumspringgreen", 0, 250, 154, 255},
    {"mediumturquoise", 72, 209, 204, 255},
    {"mediumvioletred", 199, 21, 133, 255},
    {"midnightblue", 25, 25, 112, 255},
    {"mintcream", 245, 255, 250, 255},
    {"mistyrose", 255, 228, 225, 255},
    {"moccasin", 255, 228, 181, 255},
    {"navajowhite", 255, 222, 173, 255},
    {"navy", 0, 0, 128, 255},
    {"oldlace", 253, 245, 230, 255},
    {"olive", 128, 128, 0, 255},
    {"olivedrab", 107, 142, 35, 255},
    {"orange", 255, 165, 0, 255},
    {"orangered", 255, 69, 0, 255},
    {"orchid", 218, 112, 214, 255},
    {"palegoldenrod", 238, 232, 170, 255},
    {"palegreen", 152, 251, 152, 255},
    {"paleturquoise", 175, 238, 238, 255},
    {"palevioletred", 219, 112, 147, 255},
    {"papayawhip", 255, 239, 213, 255},
    {"peachpuff", 255, 218, 185, 255},
    {"peru", 205, 133, 63, 255},
    {"pink", 255, 192, 203, 255},
    {"plum", 221, 160, 221, 255},
    {"powderblue", 176, 224, 230, 255},
    {"purple", 128, 0, 128, 255},
    {"red", 255, 0, 0, 255},
    {"rosybrown", 188, 143, 143, 255},
    {"royalblue", 65, 105, 225, 255},
    {"saddlebrown", 139, 69, 19, 255},
    {"salmon", 250, 128, 114, 255},
    {"sandybrown", 244, 164, 96, 255},
    {"seagreen", 46, 139, 87, 255},
    {"seashell", 255, 245, 238, 255},
    {"sienna", 160, 82, 45, 255},
    {"silver", 192, 192, 192, 255},
    {"skyblue", 135, 206, 235, 255},
    {"slateblue", 106, 90, 205, 255},
    {"slategray", 112, 128, 144, 255},
    {"slategrey", 112, 128, 144, 255},
    {"snow", 255, 250, 250, 255},
    {"springgreen", 0, 255, 127, 255},
    {"steelblue", 70, 130, 180, 255},
    {"tan", 210, 180, 140, 255},
    {"teal", 0, 128, 128, 255},
    {"thistle", 216, 191, 216, 255},
    {"tomato", 255, 99, 71, 255},
    {"turquoise", 64, 224, 208, 255},
    {"violet", 238, 130, 238, 255},
    {"wheat", 245, 222, 179, 255},
    {"white", 255, 255, 255, 255},
    {"whitesmoke", 245, 245, 245, 255},
    {"yellow", 255, 255, 0, 255},
    {"yellowgreen", 154, 205, 50, 255},
    {"zzzzzzzzzzz", 0, 0, 0, 0},
};
// The count includes the transparent last entry. Only the number of entries is checked, not their
// order: a new name must go in at its sorted place, or the binary search in parse_color can miss
// it and its neighbours.
static_assert(std::size(ColorNames) == 148);

// Names this long fit no entry of the table.
constexpr std::size_t MaxColorNameLength = 21;

// The value of a hexadecimal digit in either case, or -1 for any other character. The terminating
// zero gives -1 too, so a loop that runs while the result is not negative ends with the string.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

rgba8::value_type unit_alpha(double value)
{
    // Written so that NaN gives 0: the comparison with 0.0 is false for it, and lround is never
    // asked to convert it. 0.5 becomes 127.5 and rounds to 128; 3 is cut to 1 and gives 255.
    const double clamped = value > 0.0 ? std::min(value, 1.0) : 0.0;
    return static_cast<rgba8::value_type>(std::lround(clamped * 255.0));
}

// Works for ASCII alone, whatever the locale, and takes negative char values, for which
// std::isdigit is undefined.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The text after the "#" up to the next ")" of a url(#id) value: empty without "#".
std::string url_id(const char* value)
{
    const char* hash = std::strchr(value, '#');
    if (hash == nullptr)
        return {};
    const char* close = std::strchr(hash + 1, ')');
    // Without a closing parenthesis the rest of the value is the id.
    return close != nullptr ? std::string(hash + 1, close) : std::string(hash + 1);
}

bool starts_with(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// A length in user units: a number alone or in "px", blanks around it; 0 for anything else
// (a percentage or another unit, which would need a viewport to resolve).
double user_length(const char* text)
{
    while (is_space(*text))
        ++text;
    const char* end = text + std::strlen(text);
    double value = 0.0;
    const char* after = scan_number(text, end, value);
    // scan_number hands back its start pointer when no number begins there; the other functions
    // that read numbers here rely on the same sign. Infinite, NaN and negative values count as no
    // length.
    if (after == text || !std::isfinite(value) || value < 0.0)
        return 0.0;
    if (std::strncmp(after, "px", 2) == 0)
        after += 2;
    while (is_space(*after))
        ++after;
    // Whatever is left after the number, the unit and the blanks makes the whole length unusable:
    // "24px" gives 24, while "50%" stops at "%" and gives 0. A caller cannot tell such a 0 from a
    // length given as 0.
    return *after == 0 ? value : 0.0;
}

// ---- Transforms ------------------------------------------------------------------------

bool is_transform_number_char(char c)
{
    return is_digit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// Reads the arguments between "(" and ")"; returns the length up to and with the ")".
std::size_t parse_transform_args(const char* str, double* args, unsigned max_na, unsigned& na)
{
    // Example: "translate(10,20)" stores 10 and 20, sets na to 2 and returns 16, the length of the
    // whole call, so that the caller can step over it.
    na = 0;
    // The search goes to the next parenthesis wherever it stands, so blanks between the function
    // name and "(" do no harm.
    const char* ptr = std::strchr(str, '(');
    if (ptr == nullptr)
        throw exception("parse_transform_args: Invalid syntax");
    const char* end = std::strchr(ptr, ')');
    if (end == nullptr)
        throw exception("parse_transform_args: Invalid syntax");
    // ptr still stands on "(", which is skipped here like a comma or a blank: any character that
    // cannot belong to a number separates two arguments.
    while (ptr < end) {
        if (!is_transform_number_char(*ptr)) {
            ++ptr;
            continue;
        }
        const char* run = ptr;
        while (ptr < end && is_transform_number_char(*ptr))
            ++ptr;
        // Checked before the write, so args is never filled beyond max_na; callers must pass a
        // max_na no larger than their array.
        if (na >= max_na)
            throw exception("parse_transform_args: Too many arguments");
        double value = 0.0;
        // A run that does not read as a number, such as a lone "-", still counts as an argument,
        // with the value 0.
        args[na++] = scan_number(run, ptr, value) == run ? 0.0 : value;
    }
    return static_cast<std::size_t>(end + 1 - str);
}

} // namespace

// ---- xml_scanner -----------------------------------------------------------------------

bool xml_scanner::feed(const char* p)
{
    // One step of the state machine. m_mark keeps where the current name, value or text begins,
    // and the reader gets the range from there up to p, without the delimiter at p. False means
    // that the state does not accept this character; the caller must not feed any more.
    const char c = *p;
    switch (m_state) {
    case state::prolog:
        if (c == '<')
            m_state = state::lt;
        else if (!is_ws(c))
            return false;
        return true;
    case state::content:
        if (c == '<') {
            m_state = state::lt;
        } else {
            // The first character of a text already belongs to it, so it is marked here and not in
            // the text state. White space between two tags is a text like any other.
            m_mark = p;
            m_state = state::text;
        }
        return true;
    case state::text:
        if (c == '<') {
            m_reader.on_text(m_mark, p);
            m_state = state::lt;
        }
        return true;
    case state::lt:
        if (c == '?') {
            m_state = state::pi_target_start;
        } else if (c == '!') {
            m_state = state::bang;
        } else if (c == '/') {
            m_state = state::end_tag_start;
        } else if (is_name_start(c)) {
            m_mark = p;
            m_state = state::tag_name;
        } else {
            return false;
        }
        return true;
    case state::tag_name:
        if (is_name_char(c))
            return true;
        // A tag name may be followed only by white space, ">" or "/"; that character is consumed
        // by this step, so it must also choose the next state below.
        if (!is_ws(c) && c != '>' && c != '/')
            return false;
        // From the first start tag on, comments, processing instructions, CDATA sections and
        // declarations return to content instead of the state they were entered from before.
        m_outer = state::content;
        m_reader.on_start_tag(m_mark, p);
        m_state = c == '>' ? state::content : c == '/' ? state::empty_tag : state::in_tag;
        return true;
    case state::in_tag:
        if (is_ws(c))
            return true;
        if (is_name_start(c)) {
            m_mark = p;
            m_state = state::attr_name;
            return true;
        }
        // Processing instructions such as the XML declaration go through the same states as the
        // attributes of a tag. m_in_pi tells the two apart: here "?" ends the list, where a tag
        // ends with ">" or "/".
        if (m_in_pi) {
            if (c != '?')
                return false;
            m_state = state::pi_end;
            return true;
        }
        if (c == '>')
            m_state = state::content;
        else if (c == '/')
            m_state = state::empty_tag;
        else
            return false;
        return true;
    case state::attr_name:
        if (is_name_char(c))
            return true;
        // An attribute needs a value: in <a b> the ">" straight after the name is refused here,
        // and in <a b > it is refused by after_attr_name.
        if (!is_ws(c) && c != '=')
            return false;
        // The attributes of a processing instruction are scanned but not reported; they would
        // otherwise be added to the list of the start tag that is still pending.
        if (!m_in_pi)
            m_reader.on_attribute_name(m_mark, p);
        m_state = c == '=' ? state::before_value : state::after_attr_name;
        return true;
    case state::after_attr_name:
        if (c == '=')
            m_state = state::before_value;
        else if (!is_ws(c))
            return false;
        return true;
    case state::before_value:
        if (c == '"' || c == '\'') {
            // Only the same kind of quote ends the value, so the other kind may stand inside it.
            // The mark goes behind the quote, which makes an empty value an empty range.
            m_quote = c;
            m_mark = p + 1;
            m_state = state::attr_value;
        } else if (!is_ws(c)) {
            return false;
        }
        return true;
    case state::attr_value:
        if (c == m_quote) {
            if (!m_in_pi)
                m_reader.on_attribute_value(m_mark, p);
            m_state = state::after_value;
        }
        return true;
    case state::after_value:
        // White space must stand between a value and the next attribute name: a="1"b="2" is
        // refused at the b.
        if (is_ws(c)) {
            m_state = state::in_tag;
        } else if (m_in_pi) {
            if (c != '?')
                return false;
            m_state = state::pi_end;
        } else if (c == '>') {
            m_state = state::content;
        } else if (c == '/') {
            m_state = state::empty_tag;
        } else {
            return false;
        }
        return true;
    case state::empty_tag:
        if (c != '>')
            return false;
        // An empty range stands for an end tag without a name of its own: on_end_tag then takes
        // the name of the element still pending.
        m_reader.on_end_tag(p, p);
        m_state = state::content;
        return true;
    case state::end_tag_start:
        if (!is_name_start(c))
            return false;
        m_mark = p;
        m_state = state::end_tag_name;
        return true;
    case state::end_tag_name:
        if (is_name_char(c))
            return true;
        if (c == '>') {
            m_reader.on_end_tag(m_mark, p);
            m_state = state::content;
        } else if (is_ws(c)) {
            // The end of the name is kept because blanks may follow it: "</g  >" must report "g"
            // and not "g  ".
            m_name_end = p;
            m_state = state::end_tag_space;
        } else {
            return false;
        }
        return true;
    case state::end_tag_space:
        if (c == '>') {
            m_reader.on_end_tag(m_mark, m_name_end);
            m_state = state::content;
        } else if (!is_ws(c)) {
            return false;
        }
        return true;
    case state::pi_target_start:
        if (!is_name_start(c))
            return false;
        m_state = state::pi_target;
        return true;
    case state::pi_target:
        if (is_name_char(c))
            return true;
        if (c == '?') {
            m_state = state::pi_end;
        } else if (is_ws(c)) {
            m_in_pi = true;
            m_state = state::in_tag;
        } else {
            return false;
        }
        return true;
    case state::pi_end:
        if (c == '>') {
            m_in_pi = false;
            m_state = m_outer;
        }
        // Characters other than ">" after the "?" are passed over, and the instruction ends at the
        // next ">".
        return true;
    case state::bang:
        if (c == '-') {
            m_state = state::comment_start;
        } else if (c == '[') {
            // m_match has two uses in turn: first the position in the opening word, then the
            // length of the current run of "]" inside the section.
            m_match = 0;
            m_state = state::cdata_open;
        } else if (is_name_start(c)) {
            m_state = state::declaration;
        } else {
            return false;
        }
        return true;
    case state::comment_start:
        if (c != '-')
            return false;
        m_state = state::comment;
        return true;
    case state::comment:
        if (c == '-')
            m_state = state::comment_dash;
        return true;
    case state::comment_dash:
        m_state = c == '-' ? state::comment_dash_dash : state::comment;
        return true;
    case state::comment_dash_dash:
        // "--" inside a comment must end it.
        if (c != '>')
            return false;
        m_reader.on_comment_end();
        m_state = m_outer;
        return true;
    case state::cdata_open: {
        static constexpr char Open[] = "CDATA[";
        if (c != Open[m_match])
            return false;
        // sizeof counts the terminating zero, so the word is complete after six characters. The
        // content begins behind the "[" at p, and the counter goes back to 0 for its second use.
        if (++m_match == sizeof Open - 1) {
            m_mark = p + 1;
            m_match = 0;
            m_state = state::cdata;
        }
        return true;
    }
    case state::cdata:
        // Two or more "]" in a row and then ">" end the section. With "a]]]>" the count is 3 and
        // the content is "a]", as only the last two brackets belong to the end mark.
        if (c == '>' && m_match >= 2) {
            m_reader.on_cdata(m_mark, p - 2);
            m_state = m_outer;
        } else {
            m_match = c == ']' ? m_match + 1 : 0;
        }
        return true;
    case state::declaration:
        // A declaration such as DOCTYPE is skipped up to the first ">" and nothing in it is
        // reported.
        if (c == '>')
            m_state = m_outer;
        return true;
    }
    return false;
}

// ---- document_reader -------------------------------------------------------------------

void document_reader::parse(std::string_view text)
{
    // The reader keeps pointers into text while it works, so the text must stay in place during
    // the call. Nothing is handled after the loop: a start tag is handled by the event that
    // follows it, and in a complete document the last end tag does that for the last element. When
    // the scan stops early, what has been read until then stays in the renderer.
    xml_scanner scanner(*this);
    for (const char* p = text.data(); p != text.data() + text.size(); ++p)
        if (!scanner.feed(p))
            break;
}

std::string_view document_reader::pending() const
{
    // Two null pointers, the state when nothing is pending, give an empty name.
    return {m_pending_begin, static_cast<std::size_t>(m_pending_end - m_pending_begin)};
}

const char* document_reader::value_of(const attribute& attr)
{
    // The handlers need zero-terminated text, while an attribute is only a range in the document.
    // The copy goes into one shared buffer, so the returned pointer is good until the next call; a
    // handler must be done with one value before it asks for the next. An attribute without a
    // value reads as empty text.
    if (attr.value_begin == nullptr)
        m_scratch.clear();
    else
        m_scratch.assign(attr.value_begin, attr.value_end);
    return m_scratch.c_str();
}

void document_reader::on_start_tag(const char* begin, const char* end)
{
    // Must come first: it handles the previous element from the pending range and the attribute
    // list, and both are overwritten below.
    start_element();
    m_pending_begin = begin;
    m_pending_end = end;
    m_attributes.clear();
}

void document_reader::on_attribute_name(const char* begin, const char* end)
{
    // The value pointers are filled in by on_attribute_value, which the scanner calls next for the
    // same attribute.
    attribute attr;
    attr.name_begin = begin;
    attr.name_end = end;
    m_attributes.push_back(attr);
}

void document_reader::on_attribute_value(const char* begin, const char* end)
{
    // A value belongs to the name added last; without one there is nothing to attach it to.
    if (m_attributes.empty())
        return;
    m_attributes.back().value_begin = begin;
    m_attributes.back().value_end = end;
}

// Text, CDATA and comments add nothing to the drawing. Their arrival only shows that the pending
// start tag is complete and can be handled.
void document_reader::on_text(const char*, const char*) { start_element(); }
void document_reader::on_cdata(const char*, const char*) { start_element(); }
void document_reader::on_comment_end() { start_element(); }

void document_reader::on_end_tag(const char* begin, const char* end)
{
    // Read before start_element, which clears the pending range. The view points into the document
    // text and not into the reader, so it stays usable afterwards.
    const std::string_view name =
        begin == end ? pending() : std::string_view(begin, static_cast<std::size_t>(end - begin));
    // The element must be opened before it is closed: for <g/> this pushes the attributes that the
    // code below pops again.
    start_element();
    // Mirrors start_element, which does not act on elements inside a clipPath: a group in there
    // has pushed nothing, so its end tag must not pop.
    if (m_in_clip_path) {
        // Only the end of the skipped clipPath itself counts.
        if (name == "clipPath") {
            if (m_clip_depth > 0) {
                --m_clip_depth;
            } else {
                m_in_clip_path = false;
                // Matches the push made when the clipPath began, and the attributes in force
                // before it are current again.
                m_path.pop_attr();
            }
        }
        return;
    }
    if (name == "g") {
        m_path.pop_attr();
    } else if (name == "clipPath") {
        m_path.pop_attr();
    } else if (name == "path") {
        // The path was already completed when its start tag was handled; the end tag only allows
        // the next path element.
        m_in_path = false;
    } else if (name == "linearGradient" || name == "radialGradient") {
        m_path.EndGradient();
    }
}

void document_reader::start_element()
{
    // Several events can follow one start tag, for instance a text and then an end tag; the first
    // of them handles the element and the others return here.
    if (m_pending_begin == m_pending_end)
        return;
    const std::string_view name = pending();
    // Clear first: a handler that raises leaves nothing pending behind.
    struct clear_pending
    {
        document_reader& reader;
        ~clear_pending()
        {
            // Runs on every way out, the early return for clipPath content included, so an element
            // is not handled twice. The pending name and the attributes are still there while the
            // handlers run.
            reader.m_pending_begin = reader.m_pending_end = nullptr;
            reader.m_attributes.clear();
        }
    } clear{*this};

    // Nothing inside a clipPath is drawn or defines anything. Nested clipPath elements are
    // counted, so that the skipping ends with the outermost one: after a second start the depth is
    // 1, its end tag brings it back to 0, and the next clipPath end tag leaves the section.
    if (m_in_clip_path) {
        if (name == "clipPath")
            ++m_clip_depth;
        return;
    }
    if (name == "svg") {
        // Of this element only the view box and the size are taken. A later svg element in the
        // same document overwrites what an earlier one has set.
        for (const attribute& attr : m_attributes) {
            if (attr.name() == "viewBox")
                parse_view_box(value_of(attr));
            else if (attr.name() == "width")
                m_width = user_length(value_of(attr));
            else if (attr.name() == "height")
                m_height = user_length(value_of(attr));
        }
    } else if (name == "g") {
        // Pushed before the attributes are read, so that they change the group's own record and
        // end with it when on_end_tag pops.
        m_path.push_attr();
        for (const attribute& attr : m_attributes)
            parse_attr(attr.name(), value_of(attr));
    } else if (name == "clipPath") {
        m_path.push_attr();
        m_in_clip_path = true;
        m_clip_depth = 0;
    } else if (name == "path") {
        parse_path_element();
    } else if (name == "rect") {
        parse_rect();
    } else if (name == "circle") {
        parse_circle();
    } else if (name == "ellipse") {
        parse_ellipse();
    } else if (name == "line") {
        parse_line();
    } else if (name == "polyline") {
        parse_poly(false);
    } else if (name == "polygon") {
        parse_poly(true);
    } else if (name == "linearGradient") {
        parse_gradient(false);
    } else if (name == "radialGradient") {
        parse_gradient(true);
    } else if (name == "stop") {
        parse_gradient_stop();
    }
}

void document_reader::parse_view_box(const char* str)
{
    // Four numbers apart by whitespace; reading stops at the first that is not there.
    const char* end = str + std::strlen(str);
    const char* p = str;
    // Each number goes straight into the member, so after a short list the remaining entries keep
    // the values they had.
    for (double& v : m_view_box) {
        while (is_space(*p))
            ++p;
        double value = 0.0;
        const char* after = scan_number(p, end, value);
        if (after == p)
            break;
        v = value;
        p = after;
    }
}

void document_reader::parse_attr(std::string_view name, const char* value)
{
    // Serves XML attributes and style declarations alike, and acts on the renderer's current
    // attributes: those of a group after its push, or those of a shape between begin_path and
    // end_path. Names that are not listed are ignored, which lets the shape handlers pass on
    // whatever they do not use themselves.
    if (name == "style") {
        parse_style(value);
    } else if (name == "fill") {
        // "none" has to be tested before the colours, as parse_color also knows the word but gives
        // a transparent colour for it, which would leave the fill switched on.
        if (std::strcmp(value, "none") == 0)
            m_path.fill_none();
        else if (starts_with(value, "url"))
            m_path.fill_gradient_id(url_id(value));
        else
            m_path.fill(parse_color(value));
    } else if (name == "fill-opacity") {
        m_path.fill_opacity(to_number(value));
    } else if (name == "fill-rule") {
        // Anything other than "evenodd" selects the non-zero rule, so an element can also undo
        // what its group has set.
        m_path.even_odd(std::strcmp(value, "evenodd") == 0);
    } else if (name == "stroke") {
        if (std::strcmp(value, "none") == 0)
            m_path.stroke_none();
        else if (starts_with(value, "url"))
            m_path.stroke_gradient_id(url_id(value));
        else
            m_path.stroke(parse_color(value));
    } else if (name == "stroke-width") {
        m_path.stroke_width(to_number(value));
    } else if (name == "stroke-linecap") {
        // An unknown value leaves the inherited cap as it is; the joins below work the same way.
        if (std::strcmp(value, "butt") == 0)
            m_path.line_cap(butt_cap);
        else if (std::strcmp(value, "round") == 0)
            m_path.line_cap(round_cap);
        else if (std::strcmp(value, "square") == 0)
            m_path.line_cap(square_cap);
    } else if (name == "stroke-linejoin") {
        if (std::strcmp(value, "miter") == 0)
            m_path.line_join(miter_join);
        else if (std::strcmp(value, "round") == 0)
            m_path.line_join(round_join);
        else if (std::strcmp(value, "bevel") == 0)
            m_path.line_join(bevel_join);
    } else if (name == "stroke-miterlimit") {
        m_path.miter_limit(to_number(value));
    } else if (name == "stroke-opacity") {
        m_path.stroke_opacity(to_number(value));
    } else if (name == "opacity") {
        m_path.opacity(to_number(value));
    } else if (name == "transform") {
        // The element's own transform goes in front of the inherited one: points pass through it
        // first and then through those of the enclosing groups.
        m_path.transform().premultiply(parse_transform(value));
    } else if (name == "stop-color") {
        // There is no renderer attribute for the colour of a stop, so it waits in a member until
        // parse_gradient_stop fetches it.
        m_style_stop_color = parse_color(value);
    } else if (name == "stop-opacity") {
        m_style_stop_color.a = unit_alpha(to_number(value));
    } else if (name == "viewBox") {
        if (pending() == "svg")
            parse_view_box(value);
    }
}

void document_reader::parse_style(const char* str)
{
    // Declarations are copied out, as parse_attr takes zero-terminated values.
    const std::string_view style(str);
    std::size_t pos = 0;
    // pos may equal the size, which gives one last empty declaration that is dropped below. For
    // "fill:red;" with 9 characters, pos goes from 0 to 9 and then to 10, where the loop ends; an
    // empty style takes one pass.
    while (pos <= style.size()) {
        std::size_t semicolon = style.find(';', pos);
        // The last declaration needs no semicolon after it.
        if (semicolon == std::string_view::npos)
            semicolon = style.size();
        std::string_view decl = style.substr(pos, semicolon - pos);
        while (!decl.empty() && is_space(decl.front()))
            decl.remove_prefix(1);
        while (!decl.empty() && is_space(decl.back()))
            decl.remove_suffix(1);
        std::string_view name = decl;
        std::string value;
        // Only the first colon separates name and value; later ones belong to the value. A
        // declaration without a colon is passed on as a name with an empty value.
        const std::size_t colon = decl.find(':');
        if (colon != std::string_view::npos) {
            name = decl.substr(0, colon);
            std::string_view v = decl.substr(colon + 1);
            // Only the front needs trimming, as blanks at the end went away with those of the
            // declaration.
            while (!v.empty() && is_space(v.front()))
                v.remove_prefix(1);
            value.assign(v);
        }
        while (!name.empty() && is_space(name.back()))
            name.remove_suffix(1);
        // A style inside a style would nest without bound.
        if (!name.empty() && name != "style")
            parse_attr(name, value.c_str());
        pos = semicolon + 1;
    }
}

rgba8 document_reader::parse_color(const char* str)
{
    while (*str == ' ')
        ++str;
    if (*str == '#') {
        ++str;
        std::size_t digits = 0;
        while (hex_digit(str[digits]) >= 0)
            ++digits;
        if (digits == 3) {
            // Multiplying by 17 doubles a hexadecimal digit: 0xA gives 170, which is 0xAA. So
            // "#f80" becomes 255, 136, 0.
            const auto twice = [](int d) { return static_cast<rgba8::value_type>(d * 17); };
            return rgba8(twice(hex_digit(str[0])), twice(hex_digit(str[1])), twice(hex_digit(str[2])), 255);
        }
        // The low 24 bits of the number, however long it is.
        unsigned value = 0;
        for (std::size_t i = 0; i < digits; ++i)
            value = ((value << 4) | static_cast<unsigned>(hex_digit(str[i]))) & 0xFFFFFFu;
        return rgba8((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF, 255);
    }
    if (starts_with(str, "rgb(") || starts_with(str, "rgba(")) {
        const bool with_alpha = str[3] == 'a';
        const char* p = std::strchr(str, '(') + 1;
        const char* end = p + std::strlen(p);
        // Components that the text does not give keep these values: 0 for the colours and full
        // opacity for the alpha.
        double components[4] = {0.0, 0.0, 0.0, 1.0};
        const int count = with_alpha ? 4 : 3;
        for (int i = 0; i < count && *p != 0; ++i) {
            while (is_space(*p))
                ++p;
            double value = 0.0;
            const char* after = scan_number(p, end, value);
            if (after == p)
                value = 0.0;
            // All components are brought to the range 0 to 1. A percentage is divided by 100, a
            // plain colour number by 255, and a plain alpha is in that range already: 50% gives
            // 0.5, 51 gives 0.2, and an alpha of 0.5 stays as it is.
            if (*after == '%')
                value *= 0.01;
            else if (i < 3)
                value /= 255.0;
            components[i] = value;
            // On to the next number ("." starts one as well).
            p = after;
            // Steps over the percent sign, commas and blanks. When no further number follows, p
            // reaches the terminating zero and the loop ends before its count.
            while (*p != 0 && !is_digit(*p) && *p != '.')
                ++p;
        }
        const auto byte = [](double v) {
            // Values outside the range are cut off and not refused, so a component of 300 gives
            // 255.
            const double clamped = v > 0.0 ? std::min(v, 1.0) : 0.0;
            return static_cast<rgba8::value_type>(std::lround(clamped * 255.0));
        };
        return rgba8(byte(components[0]), byte(components[1]), byte(components[2]), byte(components[3]));
    }
    std::string_view name(str);
    while (!name.empty() && is_space(name.back()))
        name.remove_suffix(1);
    if (name == "none")
        return rgba8(0, 0, 0, 0);
    if (name.size() <= MaxColorNameLength) {
        // The comparison is by bytes and the table is in lower case, so the search depends on the
        // case of the name: "Red" is not found. lower_bound gives the first entry that is not less
        // than the name, which need not be equal, hence the second test.
        const auto found = std::lower_bound(std::begin(ColorNames), std::end(ColorNames), name,
                                            [](const named_color& c, std::string_view n) { return c.name < n; });
        if (found != std::end(ColorNames) && found->name == name)
            return rgba8(found->r, found->g, found->b, found->a);
    }
    throw exception("parse_color: Invalid color name '" + std::string(str) + "'");
}

trans_affine document_reader::parse_transform(const char* str)
{
    // Starts as the identity, which is also the result for text without any known function. For
    // "translate(10,0) scale(2)" the scale is put before the translation: the point (1,0) becomes
    // (2,0) and then (12,0), as SVG nests the functions from left to right.
    trans_affine result;
    while (*str != 0) {
        if (!(*str >= 'a' && *str <= 'z')) {
            ++str;
            continue;
        }
        double args[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
        unsigned na = 0;
        trans_affine m;
        if (starts_with(str, "matrix")) {
            str += parse_transform_args(str, args, 6, na);
            // The number of arguments must be exact here, since no default would make sense for a
            // missing one. SVG's order a b c d e f is also the order that trans_affine takes.
            if (na != 6)
                throw exception("parse_matrix: Invalid number of arguments");
            m = trans_affine(args[0], args[1], args[2], args[3], args[4], args[5]);
        } else if (starts_with(str, "translate")) {
            str += parse_transform_args(str, args, 2, na);
            // A missing second argument means no shift in y, whereas scale below repeats its first
            // argument, so that scale(2) doubles both axes.
            m = trans_affine_translation(args[0], na == 1 ? 0.0 : args[1]);
        } else if (starts_with(str, "rotate")) {
            str += parse_transform_args(str, args, 3, na);
            if (na == 1) {
                m = trans_affine_rotation(deg2rad(args[0]));
            } else if (na == 3) {
                // A rotation about a point: it is moved to the origin, the rotation follows, and
                // the point is moved back, each *= being applied after what is there. For
                // rotate(90,5,5) the point (10,5) becomes (5,0), then (0,5), and at last (5,10).
                m = trans_affine_translation(-args[1], -args[2]);
                m *= trans_affine_rotation(deg2rad(args[0]));
                m *= trans_affine_translation(args[1], args[2]);
            } else {
                throw exception("parse_rotate: Invalid number of arguments");
            }
        } else if (starts_with(str, "scale")) {
            str += parse_transform_args(str, args, 2, na);
            m = trans_affine_scaling(args[0], na == 1 ? args[0] : args[1]);
        } else if (starts_with(str, "skewX")) {
            str += parse_transform_args(str, args, 1, na);
            // SVG gives angles in degrees and AGG takes radians.
            m = trans_affine_skewing(deg2rad(args[0]), 0.0);
        } else if (starts_with(str, "skewY")) {
            str += parse_transform_args(str, args, 1, na);
            m = trans_affine_skewing(0.0, deg2rad(args[0]));
        } else {
            // A letter that begins no known function is skipped alone, and the search tries again
            // at the next character, so an unknown function does not raise an error.
            ++str;
            continue;
        }
        // Each function applies before the ones read so far.
        result.premultiply(m);
    }
    return result;
}

void document_reader::parse_path_element()
{
    // The flag is set after a path has been read and cleared by its end tag, so a path element
    // found in between is a child of another path.
    if (m_in_path)
        throw exception("start_element: Nested path");
    m_path.begin_path();
    for (const attribute& attr : m_attributes) {
        const char* value = value_of(attr);
        if (attr.name() == "d") {
            // The tokenizer keeps the pointer and not a copy. parse_path reads it to the end
            // before the loop asks value_of for the next attribute and so refills the buffer.
            m_tokenizer.set_path_str(value);
            m_path.parse_path(m_tokenizer);
        } else {
            // The other attributes may stand before or after the path data: all of them are set
            // before end_path and apply to the whole path.
            parse_attr(attr.name(), value);
        }
    }
    m_path.end_path();
    m_in_path = true;
}

void document_reader::parse_rect()
{
    // A larger corner radius gives arcs of more steps than any icon needs.
    constexpr double MaxCornerRadius = 1e6;
    m_path.begin_path();
    double x = 0.0, y = 0.0, w = 0.0, h = 0.0, rx = 0.0, ry = 0.0;
    for (const attribute& attr : m_attributes) {
        const std::string_view name = attr.name();
        const char* value = value_of(attr);
        if (name == "x")
            x = to_number(value);
        else if (name == "y")
            y = to_number(value);
        else if (name == "width")
            w = to_number(value);
        else if (name == "height")
            h = to_number(value);
        else if (name == "rx")
            rx = to_number(value);
        else if (name == "ry")
            ry = to_number(value);
        else
            parse_attr(name, value);
    }
    // A zero width or height leaves the path without vertices, and this is not an error, but a
    // negative one is. The path is begun and ended either way.
    if (!m_attributes.empty() && w != 0.0 && h != 0.0) {
        if (w < 0.0)
            throw exception("parse_rect: Invalid width: " + fixed_text(w));
        if (h < 0.0)
            throw exception("parse_rect: Invalid height: " + fixed_text(h));
        // One radius serves both axes, the larger of the two, so giving only one of rx and ry is
        // enough: the other is 0.
        double r = std::max(rx, ry);
        if (std::isnan(r))
            r = 0.0;
        if (r > 0.0) {
            rounded_rect outline(x, y, x + w, y + h, std::min(r, MaxCornerRadius));
            outline.approximation_scale(1.0);
            outline.rewind(0);
            double vx = 0.0;
            double vy = 0.0;
            // The vertices go into the storage with AGG's own commands, which already contain the
            // opening move and the closing of the outline. The stop is not copied, because in the
            // storage a stop marks the end of a path.
            for (unsigned cmd = outline.vertex(&vx, &vy); !is_stop(cmd); cmd = outline.vertex(&vx, &vy))
                m_path.storage().vertices().add_vertex(vx, vy, cmd);
        } else {
            m_path.move_to(x, y);
            m_path.line_to(x + w, y);
            m_path.line_to(x + w, y + h);
            m_path.line_to(x, y + h);
            m_path.close_subpath();
        }
    }
    m_path.end_path();
}

void document_reader::parse_circle()
{
    // How far the control points lie from the ends of a quarter arc, as a part of the radius, so
    // that one cubic curve comes close to the arc: a radius of 10 puts them 5.519 away.
    constexpr double Kappa = 0.55191502449;
    m_path.begin_path();
    double cx = 0.0, cy = 0.0, r = 0.0;
    for (const attribute& attr : m_attributes) {
        const std::string_view name = attr.name();
        const char* value = value_of(attr);
        if (name == "cx")
            cx = to_number(value);
        else if (name == "cy")
            cy = to_number(value);
        else if (name == "r")
            r = to_number(value);
        else
            parse_attr(name, value);
    }
    const double k = r * Kappa;
    // Four quarter arcs, from the point at cy + r through cx + r, cy - r and cx - r back to the
    // start. Each curve begins where the one before ended, so their order matters.
    m_path.move_to(cx, cy + r);
    m_path.curve4(cx + k, cy + r, cx + r, cy + k, cx + r, cy);
    m_path.curve4(cx + r, cy - k, cx + k, cy - r, cx, cy - r);
    m_path.curve4(cx - k, cy - r, cx - r, cy - k, cx - r, cy);
    m_path.curve4(cx - r, cy + k, cx - k, cy + r, cx, cy + r);
    m_path.end_path();
}

void document_reader::parse_ellipse()
{
    // The same kind of factor as for the circle, applied to each radius on its own: radii of 10
    // and 5 give distances of 5.6 and 2.8.
    constexpr double Kappa = 0.56;
    m_path.begin_path();
    double cx = 0.0, cy = 0.0, rx = 0.0, ry = 0.0;
    for (const attribute& attr : m_attributes) {
        const std::string_view name = attr.name();
        const char* value = value_of(attr);
        if (name == "cx")
            cx = to_number(value);
        else if (name == "cy")
            cy = to_number(value);
        else if (name == "rx")
            rx = to_number(value);
        else if (name == "ry")
            ry = to_number(value);
        else
            parse_attr(name, value);
    }
    // A zero radius draws nothing, while a negative one raises an error, as with the sides of a
    // rectangle.
    if (!m_attributes.empty() && rx != 0.0 && ry != 0.0) {
        if (rx < 0.0)
            throw exception("parse_ellipse: Invalid x-radius: " + fixed_text(rx));
        if (ry < 0.0)
            throw exception("parse_ellipse: Invalid y-radius: " + fixed_text(ry));
        const double a = rx * Kappa;
        const double b = ry * Kappa;
        m_path.move_to(cx, cy - ry);
        m_path.curve4(cx + a, cy - ry, cx + rx, cy - b, cx + rx, cy);
        m_path.curve4(cx + rx, cy + b, cx + a, cy + ry, cx, cy + ry);
        m_path.curve4(cx - a, cy + ry, cx - rx, cy + b, cx - rx, cy);
        m_path.curve4(cx - rx, cy - b, cx - a, cy - ry, cx, cy - ry);
        m_path.close_subpath();
    }
    m_path.end_path();
}

void document_reader::parse_line()
{
    m_path.begin_path();
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
    for (const attribute& attr : m_attributes) {
        const std::string_view name = attr.name();
        const char* value = value_of(attr);
        if (name == "x1")
            x1 = to_number(value);
        else if (name == "y1")
            y1 = to_number(value);
        else if (name == "x2")
            x2 = to_number(value);
        else if (name == "y2")
            y2 = to_number(value);
        else
            parse_attr(name, value);
    }
    // Coordinates that are not given are 0, so a line with only x2 set runs from the origin along
    // the x axis.
    m_path.move_to(x1, y1);
    m_path.line_to(x2, y2);
    m_path.end_path();
}

void document_reader::parse_poly(bool close)
{
    m_path.begin_path();
    for (const attribute& attr : m_attributes) {
        const char* value = value_of(attr);
        if (attr.name() != "points") {
            parse_attr(attr.name(), value);
            continue;
        }
        m_tokenizer.set_path_str(value);
        // True when a number was read: false at the end of the text and also when a command letter
        // stands alone. The test of number_read must come second, since it tells about the call
        // before it.
        const auto number = [&] { return m_tokenizer.next() && m_tokenizer.number_read(); };
        if (!number())
            throw exception("parse_poly: Too few coordinates");
        // Kept in a variable because reading y replaces the tokenizer's last number; the same
        // holds for px below.
        const double x = m_tokenizer.last_number();
        if (!number())
            throw exception("parse_poly: Too few coordinates");
        m_path.move_to(x, m_tokenizer.last_number());
        // The end of the text is accepted only here, between two points: "0,0 10,0" gives one
        // line, while "0,0 10,0 10" raises an error at the missing y.
        while (m_tokenizer.next()) {
            if (!m_tokenizer.number_read())
                throw exception("parse_poly: Odd number of coordinates");
            const double px = m_tokenizer.last_number();
            if (!number())
                throw exception("parse_poly: Odd number of coordinates");
            m_path.line_to(px, m_tokenizer.last_number());
        }
    }
    // Done after all attributes have been read, so other attributes may follow the points.
    if (close)
        m_path.close_subpath();
    m_path.end_path();
}

void document_reader::parse_gradient(bool radial)
{
    // The gradient stays current until on_end_tag calls EndGradient, so the stop elements in
    // between add to it.
    m_path.StartGradient(radial);
    gradient& g = *m_path.current_gradient();
    for (const attribute& attr : m_attributes) {
        const std::string_view name = attr.name();
        const char* value = value_of(attr);
        if (name == "id")
            g.set_id(value);
        else if (name == "gradientTransform")
            g.transform() *= parse_transform(value);
        else
            g.attributes()[std::string(name)] = value;
    }
}

void document_reader::parse_gradient_stop()
{
    double offset = 0.0;
    rgba8 colour(0, 0, 0, 0);
    for (const attribute& attr : m_attributes) {
        const std::string_view name = attr.name();
        const char* value = value_of(attr);
        if (name == "offset") {
            offset = to_number(value);
        } else if (name == "style") {
            parse_style(value);
            // parse_style returns nothing; the colour and opacity that it found in the
            // declarations were left in this member by parse_attr.
            colour = m_style_stop_color;
        } else if (name == "stop-color") {
            colour = parse_color(value);
        } else if (name == "stop-opacity") {
            colour.a = unit_alpha(to_number(value));
        }
    }
    gradient* current = m_path.current_gradient();
    // A stop has nothing to be added to unless a gradient is open, so one found elsewhere ends the
    // reading with an error.
    if (current == nullptr)
        throw exception("parse_gradient_stop() outside of gradient tag!\n");
    current->AddStop(offset, colour);
}

} // namespace agg::svg
