// Small cJSON helpers shared by the bench's request and result readers; trees
// are owned through the program's one JsonPtr.
//
// Threads: plain functions, any thread (cJSON's process-wide error pointer is not used).
#pragma once

#include <string>
#include <string_view>

#include <cJSON.h>

#include "common/jsonptr.h"

namespace qz::bench {

// A number as int, truncated toward zero and held to the int range (NaN gives 0),
// so hostile values never overflow a conversion. Non-numbers give 0.
int JsonToInt(const cJSON* value);
// A number as double; non-numbers give 0.
double JsonToDouble(const cJSON* value);
// A string member's text, "" when missing or not a string.
std::string JsonString(const cJSON* object, const char* name);
// The document printed without white space.
std::string PrintUnformatted(const cJSON* json);
// Parses text; on failure null, with errorAt holding up to 64 bytes of the text
// from where parsing stopped (each call keeps its own position).
JsonPtr ParseJson(std::string_view text, std::string* errorAt);

}  // namespace qz::bench
