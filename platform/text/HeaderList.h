// The header fields of an HTTP message as they came on the wire: bytes, in
// arrival order, a name as often as the sender repeated it. Both HTTP stacks
// keep a reply's headers in this one type; names are matched without regard
// to case, as HTTP wants, and values are left as they were read.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <initializer_list>

struct THeaderField {
    QByteArray name;
    QByteArray value;

    // Whether the field has that name, compared without regard to case.
    bool NameIs(QByteArrayView other) const;

    friend bool operator==(const THeaderField&, const THeaderField&) = default;
};

class THeaderList {
  public:
    using const_iterator = QList<THeaderField>::const_iterator;

    THeaderList() = default;
    THeaderList(std::initializer_list<THeaderField> fields) : fields_(fields) {}

    void Append(QByteArray name, QByteArray value);
    // Every field of other after this list's own, in their order (a chunked
    // body's trailers after its head).
    void Append(const THeaderList& other);
    void Clear() { fields_.clear(); }

    // The value of the first field of that name; empty when there is none.
    QByteArray Value(QByteArrayView name) const;
    // The values of every field of that name, in arrival order.
    QList<QByteArray> Values(QByteArrayView name) const;
    bool Contains(QByteArrayView name) const;

    qsizetype Size() const { return fields_.size(); }
    bool IsEmpty() const { return fields_.isEmpty(); }
    const THeaderField& At(qsizetype index) const { return fields_.at(index); }
    // The field read last, which a folded line continues. The list must not
    // be empty.
    THeaderField& Last() { return fields_.last(); }

    const_iterator begin() const { return fields_.cbegin(); }
    const_iterator end() const { return fields_.cend(); }

    friend bool operator==(const THeaderList&, const THeaderList&) = default;

  private:
    // The first field at or after from that has that name; -1 when none.
    qsizetype IndexOf(QByteArrayView name, qsizetype from = 0) const;

    QList<THeaderField> fields_;
};
