/*
 * Keeps header fields in arrival order and finds them by a linear scan. Value, Values and Contains
 * all go through IndexOf and so agree on which names match.
 */
#include "platform/text/HeaderList.h"

#include <utility>

bool THeaderField::NameIs(QByteArrayView other) const {
    return QByteArrayView(name).compare(other, Qt::CaseInsensitive) == 0;
}

void THeaderList::Append(QByteArray name, QByteArray value) {
    fields_.append({std::move(name), std::move(value)});
}

void THeaderList::Append(const THeaderList& other) {
    fields_ += other.fields_;
}

qsizetype THeaderList::IndexOf(QByteArrayView name, qsizetype from) const {
    for (qsizetype i = from; i < fields_.size(); ++i) {
        if (fields_[i].NameIs(name)) {
            return i;
        }
    }
    return -1;
}

// A field present with an empty value gives the same result as no field; Contains tells them
// apart.
QByteArray THeaderList::Value(QByteArrayView name) const {
    const qsizetype at = IndexOf(name);
    return at < 0 ? QByteArray() : fields_[at].value;
}

QList<QByteArray> THeaderList::Values(QByteArrayView name) const {
    QList<QByteArray> values;
    // Resuming at the same index would find the same field forever.
    for (qsizetype at = IndexOf(name); at >= 0; at = IndexOf(name, at + 1)) {
        values.append(fields_[at].value);
    }
    return values;
}

bool THeaderList::Contains(QByteArrayView name) const {
    return IndexOf(name) >= 0;
}
