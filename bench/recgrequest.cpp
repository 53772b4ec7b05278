#include "bench/recgrequest.h"

#include <cJSON.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "bench/jsonutil.h"
#include "bench/strokeanalysis.h"
#include "common/globals.h"
#include "common/serverconfig.h"

namespace qz::bench {

int StrokeIndexScale() {
  const CServerConfig* cfg = g_pServerConfig;
  const int scale = cfg != nullptr ? cfg->GetStrokeIndexScale() : 0;
  return scale > 0 ? scale : 1000000;
}

}  // namespace qz::bench

using qz::bench::JsonToInt;

std::string buildRecgRequestJson(const HWStrokeList& strokes, const std::set<int>& ids, bool onlyInSet,
                                 bool rawTrajectory, bool numberByOutput) {
  JsonPtr doc(cJSON_CreateObject());
  cJSON* root = doc.get();
  cJSON_AddNumberToObject(root, "xDPI", 96);
  cJSON_AddNumberToObject(root, "yDPI", 96);
  cJSON_AddNumberToObject(root, "width", 2481);
  cJSON_AddNumberToObject(root, "height", 3508);
  cJSON_AddStringToObject(root, "contentType", "Raw Content");
  cJSON* config = cJSON_AddObjectToObject(root, "configuration");
  cJSON_AddStringToObject(config, "lang", "zh_CN");
  cJSON* recognition = cJSON_AddObjectToObject(cJSON_AddObjectToObject(config, "raw-content"), "recognition");
  cJSON_AddTrueToObject(recognition, "text");
  cJSON_AddTrueToObject(recognition, "shape");
  cJSON* jiix = cJSON_AddObjectToObject(cJSON_AddObjectToObject(config, "export"), "jiix");
  cJSON_AddTrueToObject(jiix, "strokes");
  cJSON* text = cJSON_AddObjectToObject(jiix, "text");
  cJSON_AddTrueToObject(text, "chars");
  cJSON_AddTrueToObject(text, "words");
  cJSON* group = cJSON_CreateObject();
  cJSON_AddItemToArray(cJSON_AddArrayToObject(root, "strokeGroups"), group);
  cJSON* list = cJSON_AddArrayToObject(group, "strokes");

  const float scale = static_cast<float>(qz::bench::StrokeIndexScale());
  int written = 0;
  for (size_t pos = 0; pos < strokes.size(); ++pos) {
    const tagHWStrokeStruct& stroke = *strokes[pos];
    const int k = static_cast<int>(pos);
    const bool inSet = ids.contains(k);
    if (onlyInSet != inSet) continue;
    cJSON* xs = cJSON_CreateArray();
    cJSON* ys = cJSON_CreateArray();
    cJSON* ts = cJSON_CreateArray();
    cJSON* ps = cJSON_CreateArray();
    cJSON* es = cJSON_CreateArray();
    auto add = [&](const CTimedPoint& pt, float p) {
      cJSON_AddItemToArray(xs, cJSON_CreateNumber(pt.m_x));
      cJSON_AddItemToArray(ys, cJSON_CreateNumber(pt.m_y));
      cJSON_AddItemToArray(ts, cJSON_CreateNumber(pt.m_nTime));
      cJSON_AddItemToArray(ps, cJSON_CreateNumber(p));
      cJSON_AddItemToArray(es, cJSON_CreateNumber(pt.m_nPointClass));
    };
    auto addPoint = [&](const CTimedPoint& pt, size_t i) {
      const float p = i == 0 ? static_cast<float>(numberByOutput ? written : k) / scale : 1.0f;
      add(pt, p);
      // The service sees a sharp corner only when the corner is there twice.
      if (pt.m_nPointClass == QZCORNER_POINT) add(pt, p);
    };
    if (rawTrajectory) {
      for (size_t i = 0; i < stroke.m_vecPoints.size(); ++i) addPoint(*stroke.m_vecPoints[i], i);
    } else {
      for (size_t i = 0; i < stroke.m_vecKeyPoints.size(); ++i) addPoint(*stroke.m_vecKeyPoints[i], i);
    }
    cJSON* obj = cJSON_CreateObject();
    cJSON_AddItemToObject(obj, "x", xs);
    cJSON_AddItemToObject(obj, "y", ys);
    cJSON_AddItemToObject(obj, "t", ts);
    cJSON_AddItemToObject(obj, "p", ps);
    if (rawTrajectory) {
      cJSON_Delete(es);
    } else {
      cJSON_AddItemToObject(obj, "e", es);
    }
    cJSON_AddStringToObject(obj, "id", std::to_string(k).c_str());
    cJSON_AddItemToArray(list, obj);
    ++written;
  }
  return qz::bench::PrintUnformatted(root);
}

namespace {

// Far beyond any page, yet small enough that differences and sums of coordinates
// never overflow an int.
constexpr int kMaxCoordinate = 1000000;

// The integers of a JSON array; false when it is not an array.
bool ReadIntArray(const cJSON* array, std::vector<int>& out, int limit) {
  out.clear();
  if (array == nullptr || !cJSON_IsArray(array)) return false;
  for (const cJSON* v = array->child; v != nullptr; v = v->next) out.push_back(std::clamp(JsonToInt(v), -limit, limit));
  return true;
}

}  // namespace

int parseRecgRequestFile(std::string_view text, HWStrokeList& strokes, const qz::bench::TraceFn& trace) {
  std::string errorAt;
  JsonPtr doc = qz::bench::ParseJson(text, &errorAt);
  if (!doc) {
    if (trace) trace("Error before: [" + errorAt + "]\n");
    return 0;
  }
  const cJSON* groups = cJSON_GetObjectItemCaseSensitive(doc.get(), "strokeGroups");
  const cJSON* group = cJSON_IsArray(groups) ? groups->child : nullptr;
  if (group == nullptr || !cJSON_IsObject(group)) return 0;
  const cJSON* list = group->child;
  if (list == nullptr || list->string == nullptr || std::string_view(list->string) != "strokes" ||
      !cJSON_IsArray(list)) {
    return 0;
  }
  int added = 0;
  std::vector<int> xs, ys, ts, es;
  for (const cJSON* s = list->child; s != nullptr; s = s->next) {
    constexpr int kAnyInt = std::numeric_limits<int>::max();
    if (!ReadIntArray(cJSON_GetObjectItemCaseSensitive(s, "x"), xs, kMaxCoordinate) ||
        !ReadIntArray(cJSON_GetObjectItemCaseSensitive(s, "y"), ys, kMaxCoordinate)) {
      continue;
    }
    const bool hasT = ReadIntArray(cJSON_GetObjectItemCaseSensitive(s, "t"), ts, kAnyInt);
    const bool hasE = ReadIntArray(cJSON_GetObjectItemCaseSensitive(s, "e"), es, kAnyInt);
    // One value per point in every list, or the points would take another's values.
    if (ys.size() != xs.size() || (hasT && ts.size() != xs.size()) || (hasE && es.size() != xs.size())) continue;
    auto stroke = std::make_unique<tagHWStrokeStruct>(static_cast<int>(strokes.size()));
    for (size_t i = 0; i < xs.size(); ++i) {
      const int t = hasT ? ts[i] : 0;
      if (hasE) {
        stroke->addStrokePoint(xs[i], ys[i], es[i], t);
        if (es[i] == QZCORNER_POINT) ++i;  // the corner's duplicate
      } else {
        stroke->addStrokePoint(xs[i], ys[i], -1, t);
      }
    }
    if (hasE) {
      for (const auto& p : stroke->m_vecPoints) stroke->m_vecKeyPoints.push_back(p.get());
      calStrokeNodes(stroke.get());
      calStrokeJoints(stroke.get());
    } else {
      calStrokeKeyPoints(stroke.get());
      calStrokeNodes(stroke.get());
      calStrokeJoints(stroke.get());
    }
    strokes.push_back(std::move(stroke));
    ++added;
  }
  return added;
}
