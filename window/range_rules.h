// The arithmetic of the range rows: the minute-second text of a time in
// seconds, and the three readings of a typed frame number (the whole text as
// a number in the user's locale, the leading value, the whole value).
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace splicora::window {

// Minutes, "分", seconds, "秒" of t seconds. The seconds are t rounded to the
// nearest whole number (a half to the even neighbour) modulo 60, and the
// rounding carries into the minutes: 59.8 s is 1分0秒.
QString minuteSecondText(double seconds);

// h:mm:ss.mmm of t seconds (at least 0), rounded to the millisecond.
QString exactTimeText(double seconds);

// The text as a whole read as a number in the user's locale (blanks around
// it, a sign, digit grouping, a decimal separator and an exponent allowed).
std::optional<double> localeNumber(const QString& text);

// The number formed by the characters at the start of the text, read with
// "." as the decimal point and blanks skipped, up to the first character that
// cannot continue it; 0 when there is none.
double leadingValue(const QString& text);

// A number rounded to the nearest whole number, a half to the even
// neighbour, and brought into [min, max].
int32_t wholeValueInRange(double value, int32_t min, int32_t max);

}  // namespace splicora::window
