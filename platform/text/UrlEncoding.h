// The two ways the client writes a value into an address.
#pragma once

#include <QString>

// Query value of the main search: UTF-8 bytes; letters, digits and "-._~"
// unchanged; an existing "%" followed by two hex digits kept as it is; every
// other byte, the blank included, as "%" and two upper-case hex digits.
QString PercentEncodeQueryValue(const QString& value);

// application/x-www-form-urlencoded serialisation of one text: a blank as
// "+"; letters, digits and "*-._" unchanged; every other character as the
// percent-escapes of its UTF-8 bytes (upper-case hex).
QString FormEncode(const QString& text);

// One "name=value" entry: split at its first "=", both sides encoded apart
// and joined by "="; an entry without "=" is encoded whole.
QString FormEncodeEntry(const QString& entry);
