#include "fonts/setup_embeddedfonts.h"

#include "codec/kelm_digest.h"
#include "system/kelm_path.h"
#include "text/kelm_hex.h"

#include <algorithm>

namespace {

// Characters of the hash turned into grouped text: the largest multiple of three in 40.
constexpr std::size_t GroupedHashLength = 39;
constexpr std::size_t IdentifierSuffixLength = 6;

} // namespace

std::string fontHash(std::span<const std::uint8_t> bytes)
{
    kelm::Sha1 sha1;
    sha1.update(bytes.data(), bytes.size());
    const kelm::Sha1::Digest digest = sha1.final();
    return kelm::BytesToHexString(digest.data(), digest.size());
}

kelm::String fontIdentifier(const kelm::String& path, const std::string& hash)
{
    const std::size_t grouped = std::min(hash.size(), GroupedHashLength) / 3 * 3;
    std::wstring suffix = kelm::bytesToGroupedString(hash.data(), grouped).toStdWString();
    std::erase(suffix, L'-');
    suffix.resize(std::min(suffix.size(), IdentifierSuffixLength));
    return kelm::StripAllExtensions(path) + L"-" + kelm::String(suffix);
}

kelm::String fontComment(const FontFileInfo& info)
{
    // The placeholders are those of the stored comments; the lowest takes the first argument.
    return kelm::String(L"Font: %0\nCopyright: %4\nTrademark: %5\n")
        .arg(info.fullName)
        .arg(info.copyright)
        .arg(info.trademark);
}
