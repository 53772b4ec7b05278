// Reads a batch recognition answer (a JIIX document, UTF-8) into the bench's
// records: elements with their items and words, and result strokes for items that
// came back with their own ink. A stroke comes back by the index its first
// pressure carried; an index outside the bench's strokes is dropped here.
// Labels are stored in GBK (benchfiles.h).
//
// Threads: the bench's UI thread, over one CBenchData.
#pragma once

#include <string_view>
#include <vector>

#include <cJSON.h>

struct CBenchData;

class CJiixReader {
 public:
  explicit CJiixReader(CBenchData& data) : m_data(data) {}

  // Appends the answer's elements to the element list (and result strokes).
  // False, with a log line, when the text is not JSON; the lists stay as they were.
  bool parseRecgResultData(std::string_view utf8);
  bool parseRawElements(const cJSON* elements);
  bool parseTextElement(const cJSON* document);
  // The stroke ids the items carry go to ids; items with their own ink become
  // result strokes. True when ids is not empty afterwards.
  bool parseJsonItems(const cJSON* items, int elementId, std::vector<int>& ids);
  // Millimetres to page pixels; true when width and height are at least 1 pixel.
  static bool parseBoundingBox(const cJSON* box, int& x, int& y, int& width, int& height);

 private:
  // Keeps the ids that name a stroke (0 <= id < count) and gives the longest of
  // their total lengths.
  float KeepValidIds(std::vector<int>& ids) const;
  // Adds the char or word entries of a text element as items.
  void AddTextItems(const cJSON* entries, struct tagHWRecgElementStruct& element);

  CBenchData& m_data;
};
