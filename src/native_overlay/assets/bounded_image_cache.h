// A cache of pictures bounded by their bytes, not their number: when a new entry would pass the
// limit the least recently used entries go first, so the pictures a paint draws stay while
// stale ones drain. One entry larger than the limit is kept alone.
// Single-threaded: only the overlay thread uses it.
#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "support/result.h"

namespace orlu::native_overlay {

template <class Value>
class BoundedImageCache {
 public:
  using SizeOf = std::size_t (*)(const Value&);

  BoundedImageCache(std::size_t byte_limit, SizeOf size_of)
      : byte_limit_(byte_limit), size_of_(size_of) {}

  // The value under `key`, now the most recently used; when absent, `create()` makes it (a
  // Result<Value>). A failed creation leaves the cache as it was. The pointer stays valid until
  // the entry is dropped: by a later creation or clear().
  template <class Create>
  Result<Value*> get_or_create(std::string_view key, Create&& create) {
    if (auto found = index_.find(std::string(key)); found != index_.end()) {
      entries_.splice(entries_.begin(), entries_, found->second);
      return &found->second->second;
    }
    Result<Value> made = std::forward<Create>(create)();
    if (!made) {
      return Error{made.error()};
    }
    const std::size_t size = size_of_(*made);
    while (!entries_.empty() && bytes_ + size > byte_limit_) {
      bytes_ -= size_of_(entries_.back().second);
      index_.erase(entries_.back().first);
      entries_.pop_back();
    }
    entries_.emplace_front(std::string(key), std::move(made).value());
    index_.emplace(entries_.front().first, entries_.begin());
    bytes_ += size;
    return &entries_.front().second;
  }

  bool contains(std::string_view key) const { return index_.contains(std::string(key)); }
  std::size_t size() const { return entries_.size(); }
  std::size_t bytes() const { return bytes_; }
  std::size_t byte_limit() const { return byte_limit_; }

  // Calls `change(value)` on every entry; it must not change what size_of reports.
  template <class Change>
  void for_each(Change&& change) {
    for (auto& entry : entries_) {
      change(entry.second);
    }
  }

  template <class Visit>
  void for_each(Visit&& visit) const {
    for (const auto& entry : entries_) {
      visit(entry.second);
    }
  }

  // Drops every entry, releasing its value.
  void clear() {
    index_.clear();
    entries_.clear();
    bytes_ = 0;
  }

 private:
  using Entries = std::list<std::pair<std::string, Value>>;
  std::size_t byte_limit_;
  SizeOf size_of_;
  std::size_t bytes_ = 0;
  Entries entries_;  // most recently used first
  std::unordered_map<std::string, typename Entries::iterator> index_;
};

}  // namespace orlu::native_overlay
