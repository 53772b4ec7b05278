#include "bench/jsonutil.h"

#include <cmath>
#include <limits>

namespace qz::bench {

int JsonToInt(const cJSON* value) {
  const double d = JsonToDouble(value);
  if (std::isnan(d)) return 0;
  if (d >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (d <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(d);
}

double JsonToDouble(const cJSON* value) {
  return value != nullptr && cJSON_IsNumber(value) ? value->valuedouble : 0.0;
}

std::string JsonString(const cJSON* object, const char* name) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
  return cJSON_IsString(item) && item->valuestring != nullptr ? std::string(item->valuestring) : std::string();
}

std::string PrintUnformatted(const cJSON* json) {
  char* printed = cJSON_PrintUnformatted(json);
  if (printed == nullptr) return {};
  std::string text(printed);
  cJSON_free(printed);
  return text;
}

JsonPtr ParseJson(std::string_view text, std::string* errorAt) {
  const char* end = nullptr;
  JsonPtr doc(cJSON_ParseWithLengthOpts(text.data(), text.size(), &end, 0));
  if (!doc && errorAt != nullptr) {
    errorAt->clear();
    if (end != nullptr && end >= text.data() && end <= text.data() + text.size()) {
      const size_t at = static_cast<size_t>(end - text.data());
      *errorAt = std::string(text.substr(at, 64));
    }
  }
  return doc;
}

}  // namespace qz::bench
