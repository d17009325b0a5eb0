// SPDX-License-Identifier: GPL-3.0-or-later
#include "ErrorMessage.h"

namespace quorlane {

std::string ErrorBoxText(std::string_view message)
{
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        text.push_back('.');
    return text;
}

} // namespace quorlane
