// The maker's web site, in one place: the main tool bar's link shows the label and opens the
// address, and the update feed, served from the same site, is to take its host from here.
#pragma once

namespace mainframe {

inline constexpr const wchar_t* WebSiteLabel = L"kelm.com";
inline constexpr const wchar_t* WebSiteAddress = L"https://www.kelm.com";

} // namespace mainframe
