// Finding values in a tree: a member by name, a value by dotted path, and
// taking a found value out of its tree.
#include "platform/json/JSONValue.h"

#include <QStringView>

#include <algorithm>

#include "platform/json/JSONArena.h"

using json_detail::Access;
using json_detail::Rep;

namespace {

bool EqualCharacters(const Rep& rep, QStringView text) noexcept {
    if (!json_detail::HasCharacters(rep)) {
        return text.isEmpty();
    }
    if (json_detail::IsNarrow(rep)) {
        return json_detail::Latin1Of(rep) == text;
    }
    return json_detail::WideOf(rep) == text;
}

const TJSONValue* FindMember(const Rep& object, QStringView name) noexcept {
    for (std::uint32_t i = 0; i < object.count; ++i) {
        const TJSONPair* pair = Access::Member(object, i);
        if (EqualCharacters(Access::RepOf(*pair->JsonString()), name)) {
            return pair->JsonValue();
        }
    }
    return nullptr;
}

// An optional sign and decimal digits; false for anything else. Values far
// outside any array come back as -1, which no array holds.
bool ParseIndex(QStringView text, qint64& index) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size()) {
        return false;
    }
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') {
            return false;
        }
        value = std::min<qint64>(value * 10 + (c - u'0'), qint64{1} << 40);
    }
    index = negative ? -value : value;
    return true;
}

const TJSONValue* ApplyPiece(const TJSONValue* value, QStringView piece) {
    qsizetype pos = 0;
    while (pos < piece.size() && value != nullptr) {
        const Rep& rep = Access::RepOf(*value);
        if (piece[pos] == u'[') {
            const qsizetype close = piece.indexOf(u']', pos + 1);
            qint64 index = 0;
            if (close < 0 || !ParseIndex(piece.sliced(pos + 1, close - pos - 1), index)) {
                return nullptr;
            }
            if (rep.kind != TJSONKind::Array || index < 0 || index >= rep.count) {
                return nullptr;
            }
            value = Access::Element(rep, static_cast<std::size_t>(index));
            pos = close + 1;
        } else {
            qsizetype next = piece.indexOf(u'[', pos);
            if (next < 0) {
                next = piece.size();
            }
            if (rep.kind != TJSONKind::Object) {
                return nullptr;
            }
            value = FindMember(rep, piece.sliced(pos, next - pos));
            pos = next;
        }
    }
    return value;
}

}  // namespace

const TJSONValue* TJSONValue::GetValueByPath(const QString& path) const {
    const QStringView all(path);
    const TJSONValue* value = this;
    qsizetype start = 0;
    while (value != nullptr && start < all.size()) {
        qsizetype dot = all.indexOf(u'.', start);
        if (dot < 0) {
            dot = all.size();
        }
        value = ApplyPiece(value, all.sliced(start, dot - start));
        start = dot + 1;
    }
    return value;
}

const TJSONValue* TJSONObject::GetValue(const QString& name) const noexcept {
    return FindMember(rep_, name);
}

std::unique_ptr<TJSONValue> DetachValueByPath(std::unique_ptr<TJSONValue> root,
                                              const QString& path) {
    if (!root) {
        return nullptr;
    }
    const TJSONValue* found = root->GetValueByPath(path);
    if (found == nullptr) {
        return nullptr;
    }
    if (found == root.get()) {
        return root;
    }
    // found lies inside root, so root is a container holding a share of the
    // arena; the detached value takes its own share before root goes.
    return Access::MakeTop(Access::RepOf(*found), json_detail::OwnerOf(Access::RepOf(*root)));
}
