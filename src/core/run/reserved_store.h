// Room for a fixed number of records, taken once and never value-initialised. A store sized for
// the largest grid is tens of megabytes; the system maps such an allocation lazily, so only the
// pages a run writes are ever touched and a small grid costs no more than its own records.
#pragma once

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

template <typename T>
class TReservedStore {
  // A trivially copyable type is an implicit-lifetime type, so the allocation itself begins the
  // records' lifetimes, and freeing the memory ends them without a destructor.
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  static_assert(alignof(T) <= alignof(std::max_align_t));

 public:
  explicit TReservedStore(size_t size, TStoreStart start = TStoreStart::Indeterminate)
      : records_(static_cast<T*>(start == TStoreStart::Zeroed ? std::calloc(size, sizeof(T))
                                                              : std::malloc(size * sizeof(T)))),
        size_(size) {
    if (!records_ && size > 0) throw std::bad_alloc();
  }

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
  }

 private:
  struct TFree {
    void operator()(T* records) const { std::free(records); }
  };
  std::unique_ptr<T[], TFree> records_;
  size_t size_;
};
