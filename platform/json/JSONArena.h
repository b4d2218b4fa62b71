// Storage of a JSON tree, for the reader's own files only.
//
// A parsed tree lives in one arena: the values sit side by side in blocks
// (the children of an array, the members of an object), long strings are
// kept one byte per code unit when they allow it, and member names are
// QStrings shared by every member of the same name. The arena counts its
// owners (TCountedStorage): the top value, every detached value or clone that
// shares it, and every share handed out by TJSONValue::Storage. It goes with
// the last owner, in one sweep over its chunks, so releasing a tree never
// recurses.
#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>
#include <vector>

#include "platform/core/CountedStorage.h"
#include "platform/json/JSONValue.h"

namespace json_detail {

// The size of the chunks an arena grows by. It stays below the C allocator's
// threshold for mapping memory of its own.
inline constexpr std::size_t ChunkBytes = std::size_t{64} << 10;

class Arena final : public TCountedStorage {
  public:
    // The first chunk has firstChunk bytes (less than ChunkBytes for a small
    // reply), every further one ChunkBytes; a block too big for a chunk gets
    // its own allocation.
    explicit Arena(std::size_t firstChunk);
    ~Arena() override;

    void* Allocate(std::size_t bytes, std::size_t align) {
        auto at = (reinterpret_cast<std::uintptr_t>(cursor_) + (align - 1)) & ~(align - 1);
        if (cursor_ != nullptr && at + bytes <= reinterpret_cast<std::uintptr_t>(limit_)) {
            cursor_ = reinterpret_cast<char*>(at + bytes);
            return reinterpret_cast<void*>(at);
        }
        return AllocateSlow(bytes, align);
    }

    // Keeps text for the life of the arena; the address stays valid.
    const QString* Keep(QString text);

  private:
    struct Chunk {
        void* data;
        std::size_t size;
    };

    void* AllocateSlow(std::size_t bytes, std::size_t align);
    void* NewChunk(std::size_t size);

    char* cursor_ = nullptr;
    char* limit_ = nullptr;
    std::size_t nextChunk_;
    std::vector<Chunk> chunks_;
    // Kept texts live in the chunks; their destructors run with the arena.
    std::vector<QString*> kept_;
};

// Holds the first share of a fresh arena for as long as a tree is being
// built; each value made from it takes its own share, and an arena that ends
// up unused goes with the hold.
class ArenaHold {
  public:
    explicit ArenaHold(std::size_t firstChunk) : arena_(new Arena(firstChunk)), share_(arena_) {}
    Arena& operator*() const noexcept { return *arena_; }
    Arena* get() const noexcept { return arena_; }

  private:
    Arena* arena_;
    TStorageShare share_;
};

// True when the value's characters or children live in an arena.
inline bool UsesArena(const Rep& rep) noexcept {
    return rep.form == Form::Arena8 || rep.form == Form::Arena16 || rep.form == Form::Shared ||
           rep.form == Form::Block;
}

// The arena a top or detached value owns a share of; null for a value inside
// a tree and for one that keeps everything inline.
inline Arena* OwnerOf(const Rep& rep) noexcept {
    return UsesArena(rep) ? rep.payload.stored.owner : nullptr;
}

// One element of an array block.
struct alignas(TJSONValue) Slot {
    unsigned char bytes[sizeof(TJSONValue)];
};
static_assert(sizeof(TJSONValue) == 32, "a value is a vtable pointer and 24 bytes of state");

// The reader's way into the value classes.
struct Access {
    static const Rep& RepOf(const TJSONValue& value) noexcept { return value.rep_; }

    // Builds a value of rep's kind in place, inside a tree.
    static TJSONValue* Construct(void* where, const Rep& rep) noexcept;
    static TJSONPair* ConstructPair(void* where, const TJSONString* name,
                                    const Rep& value) noexcept;

    // A top value of rep's kind that owns a share of owner (when rep needs
    // it). owner may be null for values whose state is all inline.
    static std::unique_ptr<TJSONValue> MakeTop(const Rep& rep, Arena* owner);

    static const TJSONValue* Element(const Rep& array, std::size_t i) noexcept {
        const auto* cells = static_cast<const Slot*>(array.payload.stored.data);
        return std::launder(reinterpret_cast<const TJSONValue*>(&cells[i]));
    }
    static const TJSONPair* Member(const Rep& object, std::size_t i) noexcept {
        return static_cast<const TJSONPair*>(object.payload.stored.data) + i;
    }
    static const TJSONString* NameOf(const TJSONPair& pair) noexcept { return pair.name_; }
};

// The characters of a string, number or name, as they are kept.

inline bool HasCharacters(const Rep& rep) noexcept {
    return rep.form != Form::None && rep.form != Form::Block;
}

inline bool IsNarrow(const Rep& rep) noexcept {
    return rep.form == Form::Inline8 || rep.form == Form::Arena8;
}

// Latin-1 code units, one byte each; only for IsNarrow.
inline std::string_view NarrowOf(const Rep& rep) noexcept {
    if (rep.form == Form::Inline8) {
        return {rep.payload.narrow, rep.count};
    }
    return {static_cast<const char*>(rep.payload.stored.data), rep.count};
}

inline QLatin1StringView Latin1Of(const Rep& rep) noexcept {
    const std::string_view narrow = NarrowOf(rep);
    return QLatin1StringView(narrow.data(), static_cast<qsizetype>(narrow.size()));
}

// UTF-16 code units; for characters that are not narrow.
inline QStringView WideOf(const Rep& rep) noexcept {
    if (rep.form == Form::Inline16) {
        return {rep.payload.wide, static_cast<qsizetype>(rep.count)};
    }
    if (rep.form == Form::Shared) {
        return *static_cast<const QString*>(rep.payload.stored.data);
    }
    return {static_cast<const char16_t*>(rep.payload.stored.data),
            static_cast<qsizetype>(rep.count)};
}

// A copy of the characters; empty for values without any.
QString CharactersOf(const Rep& rep);

}  // namespace json_detail
