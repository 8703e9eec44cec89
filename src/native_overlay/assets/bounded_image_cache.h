// A cache of decoded pictures or drawing objects with a fixed number of entries, dropped in the
// order they were inserted (not by use): a full paint's working set fits, a stale one drains.
// Single-threaded: only the overlay thread uses it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "support/result.h"

namespace orlu::native_overlay {

// A full match's paint asks for about 77 pictures in the same order every time; with 64 entries
// the insertion-order cache drops each picture just before it is needed again and decodes all
// 77 on every paint (23 ms a paint, bench_native_overlay_assets), with 128 it decodes none.
inline constexpr std::size_t kImageCacheLimit = 128;

template <class Value>
class BoundedImageCache {
 public:
  explicit BoundedImageCache(std::size_t limit = kImageCacheLimit)
      : limit_(std::max<std::size_t>(limit, 1)) {}

  // The value under `key`; when absent, `create()` makes it (a Result<Value>). A failed creation
  // leaves the cache as it was. The pointer stays valid until the entry is dropped.
  template <class Create>
  Result<Value*> get_or_create(std::string_view key, Create&& create) {
    if (auto found = entries_.find(std::string(key)); found != entries_.end()) {
      return &found->second;
    }
    Result<Value> made = std::forward<Create>(create)();
    if (!made) {
      return Error{made.error()};
    }
    if (entries_.size() >= limit_ && !order_.empty()) {
      entries_.erase(order_.front());
      order_.pop_front();
    }
    order_.emplace_back(key);
    auto inserted = entries_.emplace(std::string(key), std::move(made).value()).first;
    return &inserted->second;
  }

  bool contains(std::string_view key) const { return entries_.contains(std::string(key)); }
  std::size_t size() const { return entries_.size(); }
  std::size_t limit() const { return limit_; }

  // Drops every entry, releasing its value.
  void clear() {
    entries_.clear();
    order_.clear();
  }

 private:
  std::size_t limit_;
  std::deque<std::string> order_;
  std::unordered_map<std::string, Value> entries_;
};

}  // namespace orlu::native_overlay
