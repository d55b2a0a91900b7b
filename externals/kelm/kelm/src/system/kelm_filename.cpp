#include "system/kelm_filename.h"

#include "system/kelm_path.h"
#include "system/kelm_winapiexception.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace kelm {

namespace {

constexpr std::size_t TempPrefixLength = 3;
constexpr int NumberWidth = 3;

bool isDigit(wchar_t ch)
{
    return ch >= L'0' && ch <= L'9';
}

bool isSeparator(wchar_t ch)
{
    return ch == L'/' || ch == L'\\';
}

wchar_t unitAt(const String& text, std::size_t index)
{
    return text.GetChar(index);
}

// A name is taken as soon as any entry carries it, a dangling symbolic link included:
// writing to that name would otherwise go wherever the link points.
bool nameTaken(const String& path)
{
    struct stat st {};
    return ::lstat(systemPath(path).c_str(), &st) == 0;
}

// A path taken apart into the part before every extension and the extensions together:
// "/d/a.tar.gz" gives "/d/a" and ".tar.gz".
struct SplitName
{
    String base;
    String extensions;
};

SplitName splitAllExtensions(const String& path)
{
    SplitName split{path, String()};
    for (String ext = FileExtensionWithDot(split.base); !ext.empty();
         ext = FileExtensionWithDot(split.base)) {
        split.base = split.base.mid(0, split.base.length() - ext.length());
        split.extensions.prepend(ext);
    }
    return split;
}

// A decimal count kept as its digits, so a name ending in any run of digits counts on
// without overflowing.
class DecimalCounter
{
public:
    explicit DecimalCounter(const String& digits)
    {
        const std::size_t first = digits.find_first_not_of(L'0');
        m_digits = first == String::npos ? std::wstring(L"0") : digits.toStdWString().substr(first);
    }

    void increment()
    {
        for (auto it = m_digits.rbegin(); it != m_digits.rend(); ++it) {
            if (*it != L'9') {
                ++*it;
                return;
            }
            *it = L'0';
        }
        m_digits.insert(m_digits.begin(), L'1');
    }

    String text(std::size_t minWidth) const
    {
        String out(m_digits.size() < minWidth ? minWidth - m_digits.size() : 0, L'0');
        out += String(m_digits);
        return out;
    }

private:
    std::wstring m_digits;
};

// The length of the run of digits ending at end (exclusive).
std::size_t digitsBefore(const String& text, std::size_t end)
{
    std::size_t start = end;
    while (start > 0 && isDigit(unitAt(text, start - 1)))
        --start;
    return end - start;
}

} // namespace

String GenerateTemporaryFileName(const String& prefix, const String& folder)
{
    String name = prefix.mid(0, TempPrefixLength);
    // A separator in the prefix would place the file outside the folder.
    for (std::size_t i = 0; i < name.length(); ++i) {
        if (isSeparator(unitAt(name, i)))
            name.SetChar(i, L'_');
    }
    String path = folder.empty() ? TempFolder() : folder;
    if (!path.empty() && !isSeparator(unitAt(path, path.length() - 1)))
        path += L'/';
    path += name + L"XXXXXX.tmp";

    std::string pattern = systemPath(path);
    const int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0) {
        const int error = errno;
        throw WinApiException(translate(L"GenerateTemporaryFileName()"), error);
    }
    ::close(fd);
    return pathFromSystem(pattern);
}

String UniqueFileName(const String& path)
{
    SplitName split = splitAllExtensions(path);
    DecimalCounter counter(L"1");
    const std::size_t length = split.base.length();
    if (length >= 3 && unitAt(split.base, length - 1) == L')') {
        const std::size_t digits = digitsBefore(split.base, length - 1);
        const std::size_t open = length - 1 - digits;
        if (digits > 0 && open > 0 && unitAt(split.base, open - 1) == L'(') {
            counter = DecimalCounter(split.base.mid(open, digits));
            counter.increment();
            split.base = split.base.mid(0, open - 1);
            split.base.trimEnd();
        }
    }
    for (;; counter.increment()) {
        const String candidate = split.base + L" (" + counter.text(1) + L")" + split.extensions;
        if (!nameTaken(candidate))
            return candidate;
    }
}

String NumberedFileName(const String& path)
{
    SplitName split = splitAllExtensions(path);
    DecimalCounter counter(L"0");
    const std::size_t digits = digitsBefore(split.base, split.base.length());
    if (digits > 0) {
        counter = DecimalCounter(split.base.mid(split.base.length() - digits));
        counter.increment();
        split.base = split.base.mid(0, split.base.length() - digits);
    }
    for (;; counter.increment()) {
        const String candidate = split.base + counter.text(NumberWidth) + split.extensions;
        if (!nameTaken(candidate))
            return candidate;
    }
}

} // namespace kelm
