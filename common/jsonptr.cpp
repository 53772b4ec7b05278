#include "common/jsonptr.h"

#include <cjson/cJSON.h>

void JsonDeleter::operator()(cJSON* json) const { cJSON_Delete(json); }
