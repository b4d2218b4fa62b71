// The arena's chunks, and the pool of spare chunks that released trees leave
// for the next reply.
#include "platform/json/JSONArena.h"
#include "platform/json/JSONSpareStorage.h"

#include <algorithm>
#include <mutex>

namespace json_detail {

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define SMSJOBS_JSON_KEEP_SPARES 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SMSJOBS_JSON_KEEP_SPARES 0
#endif
#endif
#ifndef SMSJOBS_JSON_KEEP_SPARES
#define SMSJOBS_JSON_KEEP_SPARES 1
#endif

// Chunks of released trees are kept for the next reply, so that reading reply
// after reply reuses memory instead of having it mapped and faulted in afresh
// each time. Up to 32 MB of chunks wait for the next tree: the whole tree of
// a reply of 100,000 jobs (about 31 MB), which then parses five to eight
// times as fast as without the pool; a tree far larger gains little, since
// most of it is new memory either way (bench/json_bench, NoPool_ rows).
// Under AddressSanitizer none wait, so that a value used after its tree is
// gone is caught.
class SpareChunks {
  public:
    static SpareChunks& Instance() {
        // Never destroyed: a tree may be released after static destructors ran.
        static SpareChunks* const spares = new SpareChunks;
        return *spares;
    }

    void* Take() {
        if (SMSJOBS_JSON_KEEP_SPARES) {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!spare_.empty()) {
                void* chunk = spare_.back();
                spare_.pop_back();
                return chunk;
            }
        }
        return ::operator new(ChunkBytes);
    }

    void GiveBack(void* chunk) noexcept {
        if (SMSJOBS_JSON_KEEP_SPARES) {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (spare_.size() < kMaxSpare) {
                // Never grows past kMaxSpare, reserved up front: no throw.
                spare_.push_back(chunk);
                return;
            }
        }
        ::operator delete(chunk);
    }

    void Drop() noexcept {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (void* chunk : spare_) {
            ::operator delete(chunk);
        }
        spare_.clear();
    }

  private:
    static constexpr std::size_t kMaxSpare = (std::size_t{32} << 20) / ChunkBytes;

    SpareChunks() { spare_.reserve(kMaxSpare); }

    std::mutex mutex_;
    std::vector<void*> spare_;
};

}  // namespace

Arena::Arena(std::size_t firstChunk) : nextChunk_(std::min(firstChunk, ChunkBytes)) {}

Arena::~Arena() {
    for (QString* text : kept_) {
        text->~QString();
    }
    for (const Chunk& chunk : chunks_) {
        if (chunk.size == ChunkBytes) {
            SpareChunks::Instance().GiveBack(chunk.data);
        } else {
            ::operator delete(chunk.data);
        }
    }
}

void* Arena::NewChunk(std::size_t size) {
    // Room first, so that a chunk once taken is always on the list.
    if (chunks_.size() == chunks_.capacity()) {
        chunks_.reserve(std::max<std::size_t>(8, chunks_.capacity() * 2));
    }
    void* data = size == ChunkBytes ? SpareChunks::Instance().Take() : ::operator new(size);
    chunks_.push_back(Chunk{data, size});
    return data;
}

void* Arena::AllocateSlow(std::size_t bytes, std::size_t align) {
    const std::size_t need = bytes + align;
    if (need > ChunkBytes / 4) {
        // A big block (the elements of a long array) gets an allocation of
        // its own, so the room left in the current chunk is not thrown away.
        auto at = (reinterpret_cast<std::uintptr_t>(NewChunk(need)) + (align - 1)) & ~(align - 1);
        return reinterpret_cast<void*>(at);
    }
    const std::size_t size = std::max(nextChunk_, need);
    cursor_ = static_cast<char*>(NewChunk(size));
    limit_ = cursor_ + size;
    nextChunk_ = ChunkBytes;
    return Allocate(bytes, align);
}

const QString* Arena::Keep(QString text) {
    // Room first, so that the push below cannot fail with a text not yet
    // on the list.
    if (kept_.size() == kept_.capacity()) {
        kept_.reserve(std::max<std::size_t>(8, kept_.capacity() * 2));
    }
    QString* kept = new (Allocate(sizeof(QString), alignof(QString))) QString(std::move(text));
    kept_.push_back(kept);
    return kept;
}

}  // namespace json_detail

void DropSpareJSONStorage() noexcept {
    json_detail::SpareChunks::Instance().Drop();
}
