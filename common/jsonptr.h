// Ownership of a cJSON tree: the whole tree is freed with its root when the
// pointer goes. Any thread; a tree belongs to one thread at a time.
#pragma once

#include <memory>

struct cJSON;

struct JsonDeleter {
  void operator()(cJSON* json) const;
};
using JsonPtr = std::unique_ptr<cJSON, JsonDeleter>;
