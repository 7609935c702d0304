// Room for a fixed number of records, taken once and never value-initialised. A store sized for
// the largest grid is tens of megabytes; the system maps such an allocation lazily, so only the
// pages a run writes are ever touched and a small grid costs little more than its own records.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// How a store's records read before a run writes them.
enum class TStoreStart {
  Indeterminate,  // every reader writes a record before it reads it
  Zeroed,         // all bytes zero: the pages the system maps are zero until first written
};

// Room for count records of the given size, from std::malloc, std::calloc or std::aligned_alloc,
// so that std::free releases it; none for a count of 0. Throws std::bad_alloc when the system
// has no room.
void* ReserveStoreBytes(size_t count, size_t size, TStoreStart start);

// Asks for the memory of [records, records + bytes) that fills whole huge pages to be mapped in
// them where the system offers them; records is where ReserveStoreBytes placed a store.
void AdviseHugePages(void* records, size_t bytes);

template <typename T>
class TReservedStore {
  // A trivially copyable type is an implicit-lifetime type, so the allocation itself begins the
  // records' lifetimes, and freeing the memory ends them without a destructor.
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  static_assert(alignof(T) <= alignof(std::max_align_t));

 public:
  explicit TReservedStore(size_t size, TStoreStart start = TStoreStart::Indeterminate)
      : records_(static_cast<T*>(ReserveStoreBytes(size, sizeof(T), start))), size_(size) {}

  T* data() { return records_.get(); }
  const T* data() const { return records_.get(); }
  size_t size() const { return size_; }
  T& operator[](size_t i) { return records_[i]; }
  const T& operator[](size_t i) const { return records_[i]; }
  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }

  // Exchanges the memory of two stores; no record is copied.
  void swap(TReservedStore& other) noexcept {
    records_.swap(other.records_);
    std::swap(size_, other.size_);
    std::swap(advised_, other.advised_);
  }

  // For a run about to write the first `count` records, where they fill huge pages.
  void AdviseHugePagesFor(size_t count) {
    const size_t bytes = std::min(count, size_) * sizeof(T);
    if (bytes <= advised_) return;
    AdviseHugePages(records_.get(), bytes);
    advised_ = bytes;
  }

 private:
  struct TFree {
    void operator()(T* records) const { std::free(records); }
  };
  std::unique_ptr<T[], TFree> records_;
  size_t size_;
  size_t advised_ = 0;  // the bytes AdviseHugePagesFor has asked for
};
