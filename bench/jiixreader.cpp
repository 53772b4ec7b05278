#include "bench/jiixreader.h"

#include <cmath>
#include <sstream>

#include "bench/benchdata.h"
#include "bench/jsonutil.h"
#include "bench/recgrequest.h"
#include "common/helpers.h"
#include "common/log.h"

using qz::bench::JsonString;
using qz::bench::JsonToDouble;
using qz::bench::JsonToInt;

namespace {

// Millimetres at 96 dots per inch, truncated; held to a page-sized range first so
// hostile values never overflow the conversion.
int MmToPixels(const cJSON* value) {
  double mm = JsonToDouble(value);
  if (!std::isfinite(mm)) return 0;
  mm = std::fmax(-1.0e6, std::fmin(1.0e6, mm));
  return static_cast<int>(MmToPixel(static_cast<float>(mm), 96.0f));
}

const cJSON* Member(const cJSON* object, const char* name) {
  return cJSON_IsObject(object) ? cJSON_GetObjectItemCaseSensitive(object, name) : nullptr;
}

const cJSON* ArrayMember(const cJSON* object, const char* name) {
  const cJSON* m = Member(object, name);
  return cJSON_IsArray(m) ? m : nullptr;
}

}  // namespace

bool CJiixReader::parseBoundingBox(const cJSON* box, int& x, int& y, int& width, int& height) {
  x = y = width = height = 0;
  if (cJSON_IsObject(box)) {
    for (const cJSON* m = box->child; m != nullptr; m = m->next) {
      if (m->string == nullptr) continue;
      const std::string_view name(m->string);
      if (name == "x") x = MmToPixels(m);
      else if (name == "y") y = MmToPixels(m);
      else if (name == "width") width = MmToPixels(m);
      else if (name == "height") height = MmToPixels(m);
    }
  }
  return width >= 1 && height >= 1;
}

bool CJiixReader::parseJsonItems(const cJSON* items, int elementId, std::vector<int>& ids) {
  if (cJSON_IsArray(items)) {
    for (const cJSON* item = items->child; item != nullptr; item = item->next) {
      const cJSON* xs = ArrayMember(item, "X");
      const cJSON* ys = ArrayMember(item, "Y");
      if (xs == nullptr || ys == nullptr) continue;
      const cJSON* fs = ArrayMember(item, "F");
      const cJSON* f0 = fs != nullptr ? fs->child : nullptr;
      if (f0 != nullptr && cJSON_IsNumber(f0) && f0->valuedouble < 1) {
        const double index = std::floor(static_cast<double>(qz::bench::StrokeIndexScale()) * f0->valuedouble + 0.5);
        // Out-of-range indexes are dropped with the other invalid ids (KeepValidIds).
        ids.push_back(index < -1.0 ? -1 : static_cast<int>(std::fmin(index, 2.0e9)));
        continue;
      }
      if (cJSON_GetArraySize(xs) != cJSON_GetArraySize(ys)) continue;
      auto stroke = std::make_unique<tagHWStrokeStruct>();
      std::ostringstream xLog, yLog;
      xLog << "ElementID:" << elementId << "\n\"X\": [";
      yLog << "\"Y\": [";
      for (const cJSON *x = xs->child, *y = ys->child; x != nullptr && y != nullptr; x = x->next, y = y->next) {
        auto point = std::make_unique<CTimedPoint>();
        point->m_x = MmToPixels(x);
        point->m_y = MmToPixels(y);
        xLog << point->m_x << ",";
        yLog << point->m_y << ",";
        stroke->m_vecPoints.push_back(std::move(point));
      }
      m_data.m_vecResultStrokes.push_back(std::move(stroke));
      QZLOG(xLog.str());
      QZLOG(yLog.str());
    }
  }
  return !ids.empty();
}

float CJiixReader::KeepValidIds(std::vector<int>& ids) const {
  float longest = 0;
  for (int i = static_cast<int>(ids.size()) - 1; i >= 0; --i) {
    const tagHWStrokeStruct* s = m_data.Stroke(ids[static_cast<size_t>(i)]);
    if (s == nullptr) {
      ids.erase(ids.begin() + i);
    } else {
      longest = std::fmax(longest, s->m_fTotalLength);
    }
  }
  return longest;
}

void CJiixReader::AddTextItems(const cJSON* entries, tagHWRecgElementStruct& element) {
  if (!cJSON_IsArray(entries)) return;
  for (const cJSON* entry = entries->child; entry != nullptr; entry = entry->next) {
    const std::string label = Utf8ToAnsi(JsonString(entry, "label"));
    int x, y, w, h;
    parseBoundingBox(Member(entry, "bounding-box"), x, y, w, h);
    std::vector<int> ids;
    float longest = 0;
    if (parseJsonItems(Member(entry, "items"), element.m_nId, ids)) longest = KeepValidIds(ids);
    element.addItem(label, x, y, w, h, longest, ids);
  }
}

bool CJiixReader::parseRawElements(const cJSON* elements) {
  if (!cJSON_IsArray(elements)) return false;
  for (const cJSON* e = elements->child; e != nullptr; e = e->next) {
    if (!cJSON_IsObject(e)) continue;
    const std::string type = JsonString(e, "type");
    int x, y, w, h;
    parseBoundingBox(Member(e, "bounding-box"), x, y, w, h);
    const cJSON* chars = ArrayMember(e, "chars");
    const cJSON* words = ArrayMember(e, "words");
    const cJSON* items = ArrayMember(e, "items");
    auto element = std::make_unique<tagHWRecgElementStruct>(static_cast<int>(m_data.m_vecElements.size()), type,
                                                            JsonString(e, "kind"), tagHWRect{x, y, x + w, y + h});
    element->m_strLabel = Utf8ToAnsi(JsonString(e, "label"));
    if (element->IsText()) {
      if (chars != nullptr || words != nullptr) {
        AddTextItems(chars != nullptr ? chars : words, *element);
        if (words != nullptr) {
          for (const cJSON* word = words->child; word != nullptr; word = word->next) {
            int wx, wy, ww, wh;
            parseBoundingBox(Member(word, "bounding-box"), wx, wy, ww, wh);
            element->addWord(Utf8ToAnsi(JsonString(word, "label")), wx, wy, ww, wh,
                             JsonToInt(Member(word, "first-char")), JsonToInt(Member(word, "last-char")));
          }
        }
      }
      m_data.m_vecElements.push_back(std::move(element));
      continue;
    }
    if (items == nullptr) {
      m_data.m_vecElements.push_back(std::move(element));
      continue;
    }
    std::vector<int> ids;
    if (parseJsonItems(items, element->m_nId, ids)) {
      const float longest = KeepValidIds(ids);
      element->addItem("", x, y, w, h, longest, ids);
      m_data.m_vecElements.push_back(std::move(element));
    } else if (!m_data.m_vecElements.empty()) {
      // Ink without stroke ids belongs with the element before it.
      tagHWRecgElementStruct& last = *m_data.m_vecElements.back();
      if (!last.m_vecItems.empty()) {
        last.m_vecItems.back()->m_rcBox = RectUnion(last.m_vecItems.back()->m_rcBox, element->m_rcBox);
      }
      last.m_rcBox = RectUnion(last.m_rcBox, element->m_rcBox);
    } else {
      m_data.m_vecElements.push_back(std::move(element));
    }
  }
  return true;
}

bool CJiixReader::parseTextElement(const cJSON* document) {
  int x, y, w, h;
  parseBoundingBox(Member(document, "bounding-box"), x, y, w, h);
  auto element = std::make_unique<tagHWRecgElementStruct>(JsonToInt(Member(document, "id")),
                                                          JsonString(document, "type"), "",
                                                          tagHWRect{x, y, x + w, y + h});
  // Labels follow the one code-page rule here too, so marks and punctuation match.
  element->m_strLabel = Utf8ToAnsi(JsonString(document, "label"));
  const cJSON* chars = ArrayMember(document, "chars");
  AddTextItems(chars != nullptr ? chars : ArrayMember(document, "words"), *element);
  m_data.m_vecElements.push_back(std::move(element));
  return true;
}

bool CJiixReader::parseRecgResultData(std::string_view utf8) {
  std::string errorAt;
  JsonPtr doc = qz::bench::ParseJson(utf8, &errorAt);
  if (!doc) {
    QZLOG("parseRecgResultData  Error:" << errorAt);
    return false;
  }
  if (JsonString(doc.get(), "type") == "Text") {
    parseTextElement(doc.get());
  } else {
    parseRawElements(Member(doc.get(), "elements"));
  }
  return true;
}
