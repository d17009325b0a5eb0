// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExtraHeaders.h"

#include <algorithm>

namespace quorlane {

std::optional<std::string_view> FindLanguageTag(std::string_view text)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (const std::string_view tag : kLanguageTags) {
        if (std::ranges::equal(text, tag, [&](char a, char b) { return lower(a) == lower(b); }))
            return tag;
    }
    return std::nullopt;
}

std::string BuildExtraHeaders(std::string_view xid, std::string_view languageTag)
{
    std::string block;
    block.reserve(28 + xid.size() + languageTag.size());
    block.append("X-XID: ").append(xid).append("\r\n");
    block.append("Accept-Language: ").append(languageTag).append("\r\n");
    return block;
}

} // namespace quorlane
