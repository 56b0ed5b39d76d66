/*
 * Prepares e-mail addresses for display and for use as an account key, by masking the part before
 * the "@" or by trimming and lower-casing the whole.
 */
#include "net/email_mask.h"

#include <algorithm>

#include "core/text_fold.h"
#include "core/unicode_lower.h"

namespace krv::net {

std::string mask_email(std::string_view address) {
    const auto at = address.find('@');
    if (at == std::string_view::npos || address.find('@', at + 1) != std::string_view::npos)
        return std::string(address);
    const std::string_view local = address.substr(0, at);
    const std::string_view domain = address.substr(at + 1);
    std::string masked;
    // Works on decoded characters, so a multi-byte first or last letter stays whole: "şab" gives
    // "ş***b". An empty local part takes the short branch and gives "***".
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
    return unicode_lower(trim(address));
}

}  // namespace krv::net
