// Storage that several owners share and that goes with the last of them.
//
// The storage counts its owners itself; TStorageShare is one owner's share,
// for a holder that should not know what the storage is (a table keeping the
// characters its rows point at alive, say).
#pragma once

#include <atomic>
#include <utility>

class TCountedStorage {
  public:
    TCountedStorage(const TCountedStorage&) = delete;
    TCountedStorage& operator=(const TCountedStorage&) = delete;

    void AddRef() noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
    // Deletes the storage when the last share goes.
    void Release() noexcept {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete this;
        }
    }

  protected:
    TCountedStorage() = default;
    virtual ~TCountedStorage() = default;

  private:
    std::atomic<int> refs_{0};
};

// One share of a counted storage, or none: copying takes another share,
// destroying gives it back.
class TStorageShare {
  public:
    TStorageShare() noexcept = default;
    explicit TStorageShare(TCountedStorage* storage) noexcept : storage_(storage) {
        if (storage_ != nullptr) {
            storage_->AddRef();
        }
    }
    TStorageShare(const TStorageShare& other) noexcept : TStorageShare(other.storage_) {}
    TStorageShare(TStorageShare&& other) noexcept : storage_(other.storage_) {
        other.storage_ = nullptr;
    }
    TStorageShare& operator=(TStorageShare other) noexcept {
        std::swap(storage_, other.storage_);
        return *this;
    }
    ~TStorageShare() {
        if (storage_ != nullptr) {
            storage_->Release();
        }
    }

    explicit operator bool() const noexcept { return storage_ != nullptr; }
    // Two shares are equal when they share the same storage.
    bool operator==(const TStorageShare& other) const noexcept = default;

  private:
    TCountedStorage* storage_ = nullptr;
};
