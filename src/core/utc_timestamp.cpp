/*
 * Converts between seconds since the Unix epoch and a fixed 20-character UTC text, using the
 * chrono calendar types in both directions. The parser checks the shape first, so the numbers are
 * read from known positions and need no further error handling.
 */
#include "core/utc_timestamp.h"

#include <chrono>
#include <cstdio>

namespace krv {

namespace chr = std::chrono;

std::string utc_timestamp_text(std::int64_t unix_seconds) {
    const chr::sys_seconds moment{chr::seconds(unix_seconds)};
    // Rounding down keeps the time of day positive before 1970: -1 falls on 1969-12-31 and gives
    // 23:59:59.
    const auto day = chr::floor<chr::days>(moment);
    const chr::year_month_day date{day};
    const chr::hh_mm_ss time{moment - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

std::optional<std::int64_t> parse_utc_timestamp(std::string_view text) {
    // Here "d" stands for a digit and any other character for itself.
    static constexpr std::string_view FORM = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != FORM.size()) return std::nullopt;
    for (std::size_t i = 0; i < FORM.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (FORM[i] == 'd' ? !digit : text[i] != FORM[i]) return std::nullopt;
    }
    const auto number = [&](std::size_t at, std::size_t digits) {
        int n = 0;
        for (std::size_t i = at; i < at + digits; ++i) n = n * 10 + (text[i] - '0');
        return n;
    };
    const chr::year_month_day date{chr::year(number(0, 4)), chr::month(static_cast<unsigned>(number(5, 2))),
                                   chr::day(static_cast<unsigned>(number(8, 2)))};
    const int hours = number(11, 2);
    const int minutes = number(14, 2);
    const int seconds = number(17, 2);
    // The shape alone would let through 2027-02-29 or 24:00:00. A leap second written as :60 is
    // refused too.
    if (!date.ok() || hours > 23 || minutes > 59 || seconds > 59) return std::nullopt;
    // For "2027-03-01T00:00:00Z" the date is day 20878, which gives 1803859200.
    const auto moment = chr::sys_days(date) + chr::hours(hours) + chr::minutes(minutes) + chr::seconds(seconds);
    return chr::duration_cast<chr::seconds>(moment.time_since_epoch()).count();
}

}  // namespace krv
