// The named blocks a definition carries that mean something to the library: its identity,
// the customer marker, system constants and unsecured pages.
#include "model/kelmcom_kyn.h"

#include "base/kelm_string.h"
#include "text/kelm_stringconvert.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace kelmcom {

namespace {

const wchar_t* const IdentityBlock = L"IDENTITY";
const wchar_t* const CustomerBlock = L"CUSTOMER_KYN";
const wchar_t* const SystemConstantsBlock = L"SYSTEM_CONSTANTS";
const wchar_t* const UnsecuredPagesBlock = L"UNSECURE_PAGES";

constexpr std::uint32_t PageSize = 256;
// A page number from here on names no 32-bit address.
constexpr std::uint32_t PageLimit = 1u << 24;

} // namespace

kelm::String Kyn::identityBlockText() const
{
    const std::vector<kelm::String>* block = findBlock(IdentityBlock);
    return block && block->size() >= 2 ? (*block)[1] : kelm::String();
}

void Kyn::setIdentityBlockText(const kelm::String& text)
{
    for (auto& block : blocks)
        if (!block.empty() && block.front() == IdentityBlock) {
            block.resize(2);
            block[1] = text;
            return;
        }
    blocks.push_back({kelm::String(IdentityBlock), text});
}

void Kyn::adoptIdentity(const EcuIdentity& adopted)
{
    identity = adopted;
    setIdentityBlockText(kelm::String::fromUtf8(identity.toText()));
}

void Kyn::completeIdentity()
{
    const std::string stored = identityBlockText().toUtf8();
    if (!stored.empty())
        identity.parse(stored);
    identity.setMember("Name", ecuName.toUtf8());
    identity.setMember("Version", ecuVersion.toUtf8());
    if (isCustomerDefinition())
        identity.setFlag("RestrictedAccess");
    if (!identity.has("DefinitionType"))
        identity.setMember("DefinitionType", a2lFlag ? "A2L" : "kyn");
    const std::string text = identity.toText();
    if (text != stored)
        setIdentityBlockText(kelm::String::fromUtf8(text));
}

bool Kyn::isCustomerDefinition() const
{
    const std::vector<kelm::String>* block = findBlock(CustomerBlock);
    if (!block)
        return false;
    if (block->size() < 2)
        return true;
    bool ok = false;
    const bool value = kelm::StringToBool((*block)[1], &ok);
    return ok ? value : true;
}

const std::vector<kelm::String>* Kyn::systemConstantsBlock() const
{
    return findBlock(SystemConstantsBlock);
}

void Kyn::systemConstants(std::unordered_map<std::string, std::string>& constants) const
{
    const std::vector<kelm::String>* block = systemConstantsBlock();
    if (!block)
        return;
    for (std::size_t i = 1; i + 1 < block->size(); i += 2)
        constants.try_emplace((*block)[i].toUtf8(), (*block)[i + 1].toUtf8());
}

void Kyn::readUnsecuredPages()
{
    unsecuredPages.clear();
    const std::vector<kelm::String>* block = findBlock(UnsecuredPagesBlock);
    if (!block)
        return;
    for (std::size_t i = 1; i < block->size(); ++i) {
        bool ok = false;
        const std::uint32_t page = kelm::StringToUInt32((*block)[i], &ok, -1);
        // A page past the 32-bit address space would wrap onto a low page: skipped like any
        // value that is no page number.
        if (!ok || page >= PageLimit)
            continue;
        unsecuredPages.push_back(DataRef{page * PageSize, PageSize, 0});
    }
}

} // namespace kelmcom
