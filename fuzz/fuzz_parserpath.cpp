// Include names resolved against any folder: nothing crashes; a relative name against a
// POSIX folder stays under the root and uses "/" only, against a Windows folder "\" only;
// and an absolute name is returned unchanged.
#include "fuzz_support.h"

#include "xml/kelm_parserpath.h"

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {bytesOf("../lib/common.inc|C:\\setups\\maths"), bytesOf("../../a|C:\\b"), bytesOf("./a/./b|d"),
            bytesOf("/x|C:\\b"), bytesOf("../lib/x.inc|/home/u/maths"), bytesOf("\\\\srv\\x|/home"),
            bytesOf("../../../../x|/"), bytesOf("a//b/|//")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string whole(reinterpret_cast<const char*>(data), size);
    const std::size_t bar = whole.find('|');
    const std::string name = whole.substr(0, bar);
    const std::string base = bar == std::string::npos ? std::string() : whole.substr(bar + 1);

    const std::string resolved = kelm::parsers::resolvePath(name, base);
    (void)kelm::parsers::directoryOf(resolved);
    (void)kelm::parsers::splitPath(whole, "\\/|");
    const bool posixBase = base.starts_with('/');
    const bool absolute = kelm::parsers::isAbsolutePath(name) || ((posixBase || base.empty()) && name.starts_with('/'));
    if (absolute) {
        FUZZ_CHECK(resolved == name, "an absolute name changed");
    } else if (posixBase) {
        FUZZ_CHECK(resolved.starts_with('/'), "a POSIX folder lost its root: " + resolved);
        FUZZ_CHECK(resolved.find('\\') == std::string::npos, "a POSIX path holds a backslash: " + resolved);
    } else {
        FUZZ_CHECK(resolved.find('/') == std::string::npos, "a Windows path holds a slash: " + resolved);
    }
    return 0;
}
