// Reading the head of a received HTTP reply: what both HTTP stacks take from
// its status line and header fields by the same rule.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

#include "platform/text/HeaderList.h"

// The status code of a status line: the number after its first space, read
// up to the next space or "."; -1 when there is no such number.
int StatusCodeOf(QByteArrayView statusLine);

// The comma-separated items of every field of that name, in order, each
// trimmed, empty ones left out.
QList<QByteArray> CommaSeparatedValues(const THeaderList& headers, QByteArrayView name);

// The body length that Content-Length declares: used only when every value
// given is the same plain decimal number; anything else is no length at all,
// and the body runs by the later message-length rules.
std::optional<qint64> ContentLength(const THeaderList& headers);
