// Access control built from any bytes: the TID_ACL item's values, groups with names of any
// case, enabled flags and password texts (made by the stored scheme from an input password, or
// raw texts with any number of "$" fields), and their permissions. The store is checked with
// passwords and rights from the input; after copyAclTo, aclEquals holds and the copy answers
// every check as the original does.
#include "fuzz_support.h"

#include "logfiles/vlx_setupacl.h"

#include "storage_ids.h"
#include "storage_session.h"

#include <obsidia5/obsidia5.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using namespace vlx;

namespace {

// Fills a source session with one TID_ACL drawn from the input, lets SetupAclStore copy it into a
// second session, and puts the same questions to both stores. The input is read strictly in order:
// first the tree, then one flag for the target, and what is left becomes rights and passwords to
// ask about. New items come from append, which returns the item at the last index of its type, or
// null when the engine refuses.
OB5_Item append(OB5_Item parent, std::uint16_t typeId)
{
    if (OB5_appendItems(parent, typeId, 1) != OB5_OK)
        return nullptr;
    return OB5_getItem(parent, typeId, OB5_getItemCount(parent, typeId) - 1);
}

// Words are chosen by position, so inserting or moving one changes what existing inputs build.
const std::array<const char*, 8> Names{"Administrator", "everyone", "EVERYONE", "Engineers", "", "aDMINISTRATOR",
                                       "Everyone ", "Viewers"};
// Used both for the permissions stored and for the rights asked, so that questions often meet a
// stored name.
const std::array<const char*, 4> Rights{"view_log", "extract_setup", "VIEW_LOG", ""};
const std::array<const char*, 4> Passwords{"pw", "Secret", "", "secret"};

// Bytes 0 to 199 choose a word and 200 to 255 take free text. 200 is a multiple of both table
// sizes, 8 and 4, so the words of a table are equally likely; 13 gives Names[5].
std::string pickText(fuzz::Input& input, const auto& words)
{
    const std::uint8_t pick = input.byte();
    if (pick < 200)
        return words[pick % words.size()];
    return input.text(24);
}

// Stores 1 to 3 bytes whatever size a reader expects. The array starts at zero, so when the input
// runs out the rest of the length is zeros.
void putValue(fuzz::Input& input, OB5_Item item, std::uint16_t vid)
{
    const std::size_t length = 1 + input.below(3);
    std::array<std::uint8_t, 3> bytes{};
    const auto taken = input.take(length);
    std::copy(taken.begin(), taken.end(), bytes.begin());
    OB5_setValue(item, vid, bytes.data(), length);
}

void buildAcl(fuzz::Input& input, OB5_Item root)
{
    OB5_Item acl = append(root, TID_ACL);
    if (input.flag())
        putValue(input, acl, VID_MIN_API_VERSION);
    const std::size_t groups = input.below(9);
    for (std::size_t g = 0; g < groups; ++g) {
        OB5_Item group = append(acl, TID_GROUP);
        // Bits 1, 2 and 4 decide whether name, enabled value and password exist at all, which is a
        // different case from an empty text. Bit 8 matters only with bit 4: 0x0D gives a name and
        // a password made by the scheme, with no enabled value.
        const std::uint8_t shape = input.byte();
        if (shape & 1)
            OB5_setUtf8(group, VID_NAME, pickText(input, Names).c_str());
        if (shape & 2)
            putValue(input, group, VID_ENABLED);
        if (shape & 4) {
            const std::string password = pickText(input, Passwords);
            const std::string stored =
                (shape & 8) ? storedPasswordText(input.text(20), password) : input.text(48);
            OB5_setUtf8(group, VID_PASSWORD, stored.c_str());
        }
        const std::size_t permissions = input.below(4);
        for (std::size_t p = 0; p < permissions; ++p) {
            OB5_Item permission = append(group, TID_PERMISSION);
            OB5_setUtf8(permission, VID_NAME, pickText(input, Rights).c_str());
            if (input.flag())
                putValue(input, permission, VID_ENABLED);
        }
    }
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        {0, 2, 0x05, 1, 0, 0x0D, 0, 0, 1, 0, 1, 1, 0x07, 3, 1, 1, 1, 0, 1, 1, 0, 0, 1, 1},
        {1, 1, 1, 0, 0, 0},
        {0, 3, 0x0F, 3, 1, 1, 1, 'a', 'b', 0, 1, 5, 0, 0x01, 1, 0, 0x01, 2, 0, 2, 1, 0, 1, 1, 3},
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    Obsidia5::LegacySession source;
    buildAcl(input, OB5_getRoot(source.handle()));
    SetupAclStore original(source);
    // Holds even for zero groups, because buildAcl appends TID_ACL before it draws the group
    // count.
    FUZZ_CHECK(original.hasAcl(), "a store with TID_ACL has no model");

    Obsidia5::LegacySession target;
    // Covers copying over an existing TID_ACL as well as into a session that has none.
    if (input.flag())
        append(OB5_getRoot(target.handle()), TID_ACL);
    original.copyAclTo(target);
    FUZZ_CHECK(original.aclEquals(target), "a copied TID_ACL compares unequal");
    SetupAclStore copy(target);
    FUZZ_CHECK(copy.aclEquals(source), "aclEquals is not symmetric after a copy");
    FUZZ_CHECK(copy.model()->groups().rowCount() == original.model()->groups().rowCount(),
               "the copy has other groups");

    // Ends because pickText draws at least one byte in each round.
    while (!input.empty()) {
        const std::string right = pickText(input, Rights);
        const std::string password = pickText(input, Passwords);
        FUZZ_CHECK(original.everyoneHasRight(right) == copy.everyoneHasRight(right), "Everyone's right differs");
        FUZZ_CHECK(original.hasRight(right) == copy.hasRight(right), "a held right differs");
        // Each grant goes back only to the store that made it; between stores, only emptiness and
        // group name are compared.
        const SetupAclGrant grant = original.createGrant(password);
        const SetupAclGrant other = copy.createGrant(password);
        FUZZ_CHECK(grant.isEmpty() == other.isEmpty() && grant.groupName == other.groupName,
                   "the password finds another group");
        FUZZ_CHECK(original.grantHasRight(right, grant) == copy.grantHasRight(right, grant), "a grant differs");
        FUZZ_CHECK(original.grantIsAdministrator(grant) == copy.grantIsAdministrator(grant),
                   "Administrator differs");
        FUZZ_CHECK(original.isAdministrator() == copy.isAdministrator(), "held Administrator differs");
    }
    return 0;
}
