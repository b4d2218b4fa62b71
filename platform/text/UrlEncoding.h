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

// One entry given as its name and value: both encoded apart and joined by
// "=", so that no "=" or "&" in the value can change the entry's meaning.
QString FormEncodeEntry(const QString& name, const QString& value);

// One "name=value" entry written as one text: split at its first "=" and
// encoded as the two parts above; an entry without "=" is encoded whole.
QString FormEncodeEntry(const QString& entry);
