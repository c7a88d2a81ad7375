/*
 * Formats times for the range rows and reads typed numbers in three ways. localeNumber() takes the
 * whole text in the user's locale, leadingValue() scans a prefix by hand and parses it with
 * std::from_chars, and wholeValueInRange() rounds and bounds a value. NaN and unreadable text fall
 * back to 0, nullopt or min rather than failing.
 */
#include "range_rules.h"

#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "texts.h"

namespace splicora::window {

QString minuteSecondText(double seconds) {
    if (!std::isfinite(seconds)) seconds = 0.0;
    // Within the range of a 64-bit count; nearbyint rounds a half to even.
    const double rounded = std::nearbyint(std::clamp(seconds, -9.0e15, 9.0e15));
    // Rounding goes half to even: 118.5 s gives 118, which is 1 minute 58, and 119.5 s gives 120,
    // which is 2 minutes 0.
    const auto total = static_cast<int64_t>(rounded);
    int64_t minutes = total / 60;
    int64_t secs = total % 60;
    // Division truncates toward zero, so a negative total leaves a negative remainder; this step
    // brings secs into 0 to 59, with one minute less.
    if (secs < 0) {
        secs += 60;
        minutes -= 1;
    }
    return QString::number(std::llabs(minutes)) + texts::kMinutes + QString::number(secs) +
           texts::kSeconds;
}

QString exactTimeText(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0) seconds = 0.0;
    // The cap keeps the millisecond count within int64; 3723.4567 s is 3723457 ms, shown as
    // 1:02:03.457.
    const auto ms = static_cast<int64_t>(std::llround(std::min(seconds, 9.0e12) * 1000.0));
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3'600'000)
        .arg(ms / 60'000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

std::optional<double> localeNumber(const QString& text) {
    bool ok = false;
    // QLocale() is the default locale; trimmed() drops the blanks around the text.
    const double v = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

double leadingValue(const QString& text) {
    std::string number;
    enum { Sign, Mantissa, ExpSign, Exponent } state = Sign;
    bool point = false;
    bool negative = false;
    for (QChar c : text) {
        // Blanks anywhere are skipped, so 1 2 reads as 12.
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') continue;
        // A character outside Latin-1 becomes 0 here, which ends the number.
        const char ch = c.toLatin1();
        const bool digit = ch >= '0' && ch <= '9';
        // Only the first non-blank character may be a sign; any other character then goes straight
        // on to the mantissa.
        if (state == Sign) {
            state = Mantissa;
            if (ch == '+' || ch == '-') {
                negative = ch == '-';
                continue;
            }
        }
        if (state == Mantissa) {
            if (digit) {
                number += ch;
            } else if (ch == '.' && !point) {
                point = true;
                number += ch;
            } else if (ch == 'e' || ch == 'E' || ch == 'd' || ch == 'D') {
                number += 'e';
                state = ExpSign;
            } else {
                break;
            }
        } else if (state == ExpSign) {
            state = Exponent;
            if (ch == '+' || ch == '-') {
                number += ch;
            } else if (digit) {
                number += ch;
            } else {
                break;
            }
        } else {
            if (!digit) break;
            number += ch;
        }
    }
    // from_chars reads the longest valid prefix ("1e" reads 1) with "." as
    // the decimal point, whatever the process locale; nothing at all reads 0.
    double v = 0.0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
    (void)end;
    // An empty or sign-only text makes from_chars fail, and the text reads 0.
    if (ec != std::errc() || !std::isfinite(v)) return 0.0;
    return negative ? -v : v;
}

int32_t wholeValueInRange(double value, int32_t min, int32_t max) {
    if (std::isnan(value)) return min;
    // Plus or minus 4e9 lies beyond int32 on either side, so this clamp changes no in-range
    // result. The bounds use max(min, max), so when max is below min the result is min. For
    // example, 7.5 rounds to 8 and 6.5 to 6, and within [1, 5] both give 5.
    const double rounded = std::nearbyint(std::clamp(value, -4.0e9, 4.0e9));
    return static_cast<int32_t>(std::clamp<double>(rounded, min, std::max(min, max)));
}

}  // namespace splicora::window
