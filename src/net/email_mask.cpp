#include "net/email_mask.h"

#include <utf8proc.h>

#include <algorithm>

#include "core/text_fold.h"

namespace krv::net {

std::string mask_email(std::string_view address) {
    const auto at = address.find('@');
    if (at == std::string_view::npos || address.find('@', at + 1) != std::string_view::npos)
        return std::string(address);
    const std::string_view local = address.substr(0, at);
    const std::string_view domain = address.substr(at + 1);
    std::string masked;
    const auto chars = utf8_decode(local);
    if (chars.size() > 2) {
        utf8_append(masked, chars.front());
        masked += "***";
        utf8_append(masked, chars.back());
    } else {
        masked = std::string(local) + "***";
    }
    return masked + "@" + std::string(domain);
}

std::string normalize_email(std::string_view address) {
    std::string out;
    for (char32_t cp : utf8_decode(trim(address)))
        utf8_append(out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(cp))));
    return out;
}

}  // namespace krv::net
