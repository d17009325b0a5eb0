// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quorlane {

// The language tags offered by the language list, in display order.
inline constexpr std::array<std::string_view, 6> kLanguageTags = {"en-us", "fr-be", "fr", "nl", "nl-be", "zu"};

// The list's tag that text names, letter case aside (tags are case-blind); none when it names none.
std::optional<std::string_view> FindLanguageTag(std::string_view text);

// The header that names the subscriber.
inline constexpr std::string_view kXidHeaderName = "X-XID";

// "X-XID: <xid>\r\nAccept-Language: <tag>\r\n", both arguments taken as they are.
std::string BuildExtraHeaders(std::string_view xid, std::string_view languageTag);

} // namespace quorlane
