// How the rest of the system asks a log file for rights: the interface a protected file
// implements, and the grant a typed password produces. Access control here is advisory: the
// samples of a protected file are not enciphered, and a program that ignores these checks
// reads them all the same.
#pragma once

#include <string>

namespace Obsidia5 {
class LegacySession;
}

namespace vlx {

// Proof that a group's password was typed: a fresh salt, the group's name and the digest of
// both with the user's identity and the group's stored password text. Never written anywhere
// and never logged.
struct SetupAclGrant
{
    std::string salt;        // 16 base64 characters
    std::string groupName;   // UTF-8
    std::string digest;      // salt, groupName and 32 base64 characters run together

    bool isEmpty() const noexcept { return digest.empty(); }
    friend bool operator==(const SetupAclGrant&, const SetupAclGrant&) = default;

    // Adds the grant to the process-wide held grants, once; a grant without digest is ignored.
    void keep() const;
};

// The slots in this order: hasAcl, everyoneHasRight, createGrant, grantHasRight,
// grantIsAdministrator, isAdministrator, hasRight, removeAcl, copyAclFrom, copyAclTo,
// aclEquals. Rights are narrow texts ("view_log", "extract_setup").
class SetupAclInterface
{
public:
    virtual ~SetupAclInterface() = default;

    virtual bool hasAcl() const = 0;
    virtual bool everyoneHasRight(const std::string& right) const = 0;
    virtual SetupAclGrant createGrant(const std::string& password) const = 0;
    virtual bool grantHasRight(const std::string& right, const SetupAclGrant& grant) const = 0;
    virtual bool grantIsAdministrator(const SetupAclGrant& grant) const = 0;
    virtual bool isAdministrator() const = 0;
    virtual bool hasRight(const std::string& right) const = 0;
    virtual void removeAcl() = 0;
    virtual void copyAclFrom(const Obsidia5::LegacySession& other) = 0;
    virtual void copyAclTo(Obsidia5::LegacySession& other) const = 0;
    virtual bool aclEquals(const Obsidia5::LegacySession& other) const = 0;

protected:
    SetupAclInterface() = default;
    SetupAclInterface(const SetupAclInterface&) = default;
    SetupAclInterface& operator=(const SetupAclInterface&) = default;
};

} // namespace vlx
