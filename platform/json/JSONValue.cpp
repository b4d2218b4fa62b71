// The value classes: making them (inside a tree or on their own), their
// characters, and sharing or copying them.
#include "platform/json/JSONValue.h"

#include <cstring>
#include <type_traits>
#include <unordered_map>

#include "platform/json/JSONArena.h"

namespace json_detail {

namespace {

// Calls make with the class of kind's values: the one place where a kind
// meets its class.
template <typename Make>
TJSONValue* WithClassOf(TJSONKind kind, Make make) {
    // Passes an empty type_identity object as a tag, from which make learns the class at compile
    // time. Null leaves the switch for the last return, so every path gives a value.
    switch (kind) {
        case TJSONKind::Object:
            return make(std::type_identity<TJSONObject>());
        case TJSONKind::Array:
            return make(std::type_identity<TJSONArray>());
        case TJSONKind::String:
            return make(std::type_identity<TJSONString>());
        case TJSONKind::Number:
            return make(std::type_identity<TJSONNumber>());
        case TJSONKind::True:
            return make(std::type_identity<TJSONTrue>());
        case TJSONKind::False:
            return make(std::type_identity<TJSONFalse>());
        case TJSONKind::Null:
            break;
    }
    return make(std::type_identity<TJSONNull>());
}

}  // namespace

// Builds the value in memory the caller supplies, which must be large and aligned enough for the
// value classes. The rep is taken as it is: inside a tree its owner must be null, since the
// destructor would otherwise give back a share that was never added.
TJSONValue* Access::Construct(void* where, const Rep& rep) noexcept {
    return WithClassOf(rep.kind, [&](auto type) -> TJSONValue* {
        return new (where) typename decltype(type)::type(rep);
    });
}

// The value is built in the pair's own bytes, but the name is only pointed to, so it must live at
// least as long as the pair.
TJSONPair* Access::ConstructPair(void* where, const TJSONString* name, const Rep& value) noexcept {
    auto* pair = new (where) TJSONPair(name);
    Construct(pair->value_, value);
    return pair;
}

// Makes a value on the heap that can outlive the tree it came from. When the rep points into an
// arena, owner must not be null and gains one share; when everything fits in the value itself,
// owner is ignored and may be null.
std::unique_ptr<TJSONValue> Access::MakeTop(const Rep& rep, Arena* owner) {
    Rep top = rep;
    const bool shares = UsesArena(top);
    if (shares) {
        top.payload.stored.owner = owner;
    }
    std::unique_ptr<TJSONValue> value(WithClassOf(top.kind, [&](auto type) -> TJSONValue* {
        return new typename decltype(type)::type(top);
    }));
    // Taken only once the value exists, so a failed allocation leaves the
    // count alone; the value's destructor gives it back.
    if (shares) {
        owner->AddRef();
    }
    return value;
}

QString CharactersOf(const Rep& rep) {
    if (!HasCharacters(rep)) {
        return QString();
    }
    if (IsNarrow(rep)) {
        const std::string_view narrow = NarrowOf(rep);
        return QString::fromLatin1(narrow.data(), static_cast<qsizetype>(narrow.size()));
    }
    // Copying a QString shares its buffer, so a kept member name costs no copy of its characters;
    // the other wide forms need a new string.
    if (rep.form == Form::Shared) {
        return *static_cast<const QString*>(rep.payload.stored.data);
    }
    return WideOf(rep).toString();
}

}  // namespace json_detail

using json_detail::Access;
using json_detail::Form;
using json_detail::Rep;

// Values borrowed from inside a tree carry no owner and release nothing. The release may free the
// storage that rep_ points into, so nothing after it may follow rep_'s pointers.
TJSONValue::~TJSONValue() {
    if (json_detail::Arena* owner = json_detail::OwnerOf(rep_)) {
        owner->Release();
    }
}

// For inline forms the view points into this object, so holding a storage share does not keep it
// valid once the value is gone.
QAnyStringView TJSONValue::Characters() const noexcept {
    if (!IsString() || !json_detail::HasCharacters(rep_)) {
        return QAnyStringView();
    }
    if (json_detail::IsNarrow(rep_)) {
        return json_detail::Latin1Of(rep_);
    }
    return json_detail::WideOf(rep_);
}

QString TJSONPair::Name() const {
    return json_detail::CharactersOf(Access::RepOf(*name_));
}

const TJSONValue* TJSONPair::JsonValue() const noexcept {
    // The bytes were declared as a plain array and the value was built in them later; launder is
    // what makes the pointer refer to that object.
    return std::launder(reinterpret_cast<const TJSONValue*>(value_));
}

const TJSONPair* TJSONObject::Pair(int i) const noexcept {
    if (i < 0 || static_cast<std::uint32_t>(i) >= rep_.count) {
        return nullptr;
    }
    return Access::Member(rep_, static_cast<std::size_t>(i));
}

std::span<const TJSONPair> TJSONObject::Pairs() const noexcept {
    // An empty object has no block of pairs, so there is no member 0 to take an address from.
    if (rep_.count == 0) {
        return {};
    }
    return {Access::Member(rep_, 0), rep_.count};
}

const TJSONValue* TJSONArray::Item(int i) const noexcept {
    if (i < 0 || static_cast<std::uint32_t>(i) >= rep_.count) {
        return nullptr;
    }
    return Access::Element(rep_, static_cast<std::size_t>(i));
}

// ---------------------------------------------------------------------------
// Sharing and copying

namespace {

// Copies a borrowed value with all that hangs below it into one arena. Use one Copier for each
// copy: names_ holds pointers into that arena, which would be wrong for another.
class Copier {
  public:
    explicit Copier(json_detail::Arena& arena) : arena_(arena) {}

    // Recursion is bounded by the reader's depth limit, as in AppendCompact.
    Rep Copy(const Rep& from) {
        // Kind, count and form carry over unchanged; only the pointer to the data has to be
        // replaced.
        Rep to = from;
        switch (from.form) {
            case Form::None:
            case Form::Inline8:
            case Form::Inline16:
                // Must leave before the owner is cleared below: inline characters share the union
                // with it, and a 16-character text would lose the part that the owner field
                // overlays.
                return to;
            case Form::Arena8:
                to.payload.stored.data = CopyBytes(from.payload.stored.data, from.count, 1);
                break;
            case Form::Arena16:
                // The count is in code units, so 10 units take 20 bytes; it is widened before
                // doubling so that a large count cannot wrap in 32 bits.
                to.payload.stored.data =
                    CopyBytes(from.payload.stored.data, std::size_t{from.count} * 2, 2);
                break;
            case Form::Shared:
                to.payload.stored.data =
                    arena_.Keep(*static_cast<const QString*>(from.payload.stored.data));
                break;
            case Form::Block:
                to.payload.stored.data =
                    from.kind == TJSONKind::Array ? CopyElements(from) : CopyMembers(from);
                break;
        }
        // Values inside the copy own nothing; MakeTop sets the owner on the top value alone.
        to.payload.stored.owner = nullptr;
        return to;
    }

  private:
    const void* CopyBytes(const void* from, std::size_t bytes, std::size_t align) {
        void* to = arena_.Allocate(bytes, align);
        std::memcpy(to, from, bytes);
        return to;
    }

    const void* CopyElements(const Rep& from) {
        // The whole block is reserved before any child is copied, because the children allocate
        // from the same arena and elements must lie side by side to be found by index.
        auto* cells = static_cast<json_detail::Slot*>(
            arena_.Allocate(sizeof(json_detail::Slot) * from.count, alignof(json_detail::Slot)));
        for (std::uint32_t i = 0; i < from.count; ++i) {
            Access::Construct(&cells[i], Copy(Access::RepOf(*Access::Element(from, i))));
        }
        return cells;
    }

    const void* CopyMembers(const Rep& from) {
        auto* pairs = static_cast<unsigned char*>(
            arena_.Allocate(sizeof(TJSONPair) * from.count, alignof(TJSONPair)));
        for (std::uint32_t i = 0; i < from.count; ++i) {
            const TJSONPair* pair = Access::Member(from, i);
            Access::ConstructPair(pairs + sizeof(TJSONPair) * i, CopyName(pair->JsonString()),
                                  Copy(Access::RepOf(*pair->JsonValue())));
        }
        return pairs;
    }

    // Names shared in the source stay shared in the copy.
    const TJSONString* CopyName(const TJSONString* from) {
        // The key is the name's address, not its text: a hundred objects that point to one "id"
        // get one copied name. The iterator stays valid during the copy, since a name is a string
        // and copying it never adds to names_.
        auto [at, fresh] = names_.try_emplace(from, nullptr);
        if (fresh) {
            void* where = arena_.Allocate(sizeof(json_detail::Slot), alignof(json_detail::Slot));
            at->second = static_cast<const TJSONString*>(
                Access::Construct(where, Copy(Access::RepOf(*from))));
        }
        return at->second;
    }

    json_detail::Arena& arena_;
    std::unordered_map<const TJSONString*, const TJSONString*> names_;
};

}  // namespace

TStorageShare TJSONValue::Storage() const {
    return TStorageShare(json_detail::OwnerOf(rep_));
}

// Three cases: a value that holds everything itself is simply duplicated, one with an owner shares
// its storage, and a borrowed one that points into a tree is copied deep.
std::unique_ptr<TJSONValue> TJSONValue::Clone() const {
    if (!json_detail::UsesArena(rep_) || json_detail::OwnerOf(rep_) != nullptr) {
        return Access::MakeTop(rep_, json_detail::OwnerOf(rep_));
    }
    json_detail::ArenaHold arena(std::size_t{4} << 10);
    Copier copier(*arena);
    // MakeTop adds the new value's own share while the local hold is still in scope.
    return Access::MakeTop(copier.Copy(rep_), arena.get());
}
