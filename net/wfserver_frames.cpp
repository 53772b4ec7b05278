// The board server's two frame parsers and the pen-frame decoder.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "boardproto/boardcmd.h"
#include "boardproto/boardframescanner.h"
#include "common/boardpenrules.h"
#include "common/hubevents.h"
#include "common/log.h"
#include "net/boardhub.h"
#include "net/qzboardinfo.h"
#include "net/sendtestcounter.h"
#include "net/wfserver.h"

namespace {
using boardframes::IsCmdHead;
using boardframes::kCmdHeadLen;
constexpr int kJumpMax = 1500;
constexpr int kModeSizeLen = boardrules::kModeSizeLen;

int Le16(const BYTE* p) { return p[0] | (p[1] << 8); }
int Be16(const BYTE* p) { return (p[0] << 8) | p[1]; }
std::uint32_t Le32(const BYTE* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// A payload read as text up to its first zero byte, at most 63 bytes.
std::string PayloadText(const BYTE* payload, int length) {
  int n = 0;
  while (n < length && n < tagQZBoardInfo::kIdMax && payload[n] != 0) {
    ++n;
  }
  return std::string(reinterpret_cast<const char*>(payload), static_cast<std::size_t>(n));
}

// Length of the payload read as text up to its first zero byte.
int PayloadTextLength(const BYTE* payload, int length) {
  int n = 0;
  while (n < length && payload[n] != 0) {
    ++n;
  }
  return n;
}

// A mode-and-size frame (0x61) as the identification parser reads it.
void ApplyModeSize(WFClientStruct& client, const BYTE* payload, const CServerSettings& settings) {
  const boardrules::tagModeSize m = boardrules::ReadModeSize(payload);
  if (m.Applies()) {
    if (m.mode >= 3 && m.mode <= 5) {
      client.m_nMode = m.mode;
      client.m_nSeq = m.nextSeq - 1;
    }
    settings.SetRanges(m.xRange, m.yRange, m.pressureRange);
  }
}
}  // namespace

void CWFServer::ParseIdentifyFrames(WFClientStruct& client, const BYTE* data, int length) {
  if (length <= 0) {
    return;
  }
  if (client.m_nBuffered + length > WFClientStruct::kBufSize) {
    client.m_nBuffered = 0;  // cannot happen with 1024-byte chunks; keep the buffer sound anyway
    if (length > WFClientStruct::kBufSize) {
      data += length - WFClientStruct::kBufSize;
      length = WFClientStruct::kBufSize;
    }
  }
  if (!client.m_buf) {
    client.m_buf = std::make_unique<std::uint8_t[]>(WFClientStruct::kBufSize);
  }
  BYTE* buf = client.m_buf.get();
  std::memcpy(buf + client.m_nBuffered, data, static_cast<std::size_t>(length));
  const int total = client.m_nBuffered + length;
  int pos = 0;
  int consumed = 0;
  // Command frames can be shorter than pen frames: a 7-byte frame at the end of
  // the data is complete and must not wait for bytes that may never come.
  while (pos + kCmdHeadLen <= total) {
    const BYTE* f = buf + pos;
    if (!IsCmdHead(f)) {
      ++pos;
      continue;
    }
    const int cmd = f[2];
    const int n = Be16(f + 3);
    if (pos + kCmdHeadLen + n > total) {
      break;
    }
    const BYTE* payload = f + kCmdHeadLen;
    if (cmd == boardcmd::kCmdBoardId) {
      pos += kCmdHeadLen + n;
      consumed = pos;
      const int idLength = PayloadTextLength(payload, n);
      if (idLength > tagQZBoardInfo::kIdMax) {
        // Cut, two boards differing after the cut would share one record and one
        // stroke; the connection stays unidentified instead.
        QZLOG("Warning==>WFServer Board Id Refused:" << client.m_dwConnID << " " << idLength);
        continue;
      }
      std::string boardId = PayloadText(payload, n);
      if (boardId.empty()) {
        continue;  // an empty id names no board
      }
      Identify(client, std::move(boardId));
      // The bytes behind the identifying frame belong to the board parser.
      const int rest = total - consumed;
      client.m_nBuffered = 0;
      if (rest > 0) {
        ParseBoardFrames(client, buf + consumed, rest, true);
      }
      client.m_buf.reset();  // the board parser has a buffer of its own
      return;
    }
    if (cmd == boardcmd::kCmdModeSize && n == kModeSizeLen) {
      ApplyModeSize(client, payload, m_settings);
      pos += kCmdHeadLen + n;
      consumed = pos;
      continue;
    }
    if (cmd == boardcmd::kCmdReply) {
      pos += kCmdHeadLen + n;
      consumed = pos;
      continue;
    }
    ++pos;
  }
  int rest = total - consumed;
  if (rest >= kIdentifyTailMax) {
    rest = 0;
  } else if (rest > 0 && consumed > 0) {
    std::memmove(buf, buf + consumed, static_cast<std::size_t>(rest));
  }
  client.m_nBuffered = rest;
}

void CWFServer::Identify(WFClientStruct& client, std::string boardId) {
  m_connections.Introduced(client.m_dwConnID);
  client.m_strBoardId = boardId;
  client.m_bIdentified = true;
  std::shared_ptr<tagQZBoardInfo> board;
  if (m_pHub != nullptr) {
    board = client.m_nSeq == -2 ? m_pHub->BoardOnline(client.m_dwConnID, boardId, client.m_nMode, false)
                                : m_pHub->BoardOnlineWithSeq(client.m_dwConnID, boardId, client.m_nMode, client.m_nSeq);
  }
  if (board) {
    // Its first page and its frame buffer now, while boards come in one by one:
    // taken at the first point, a class that starts writing together would take
    // them all at once, and the socket thread would stop for the heap to grow
    // and for thousands of page faults.
    board->Receive(client.m_dwConnID, [&] { board->NextPointSlot(&m_pointPages); });
    client.RecvBuf();
  }
  client.m_pBoard = std::move(board);
}

void CWFServer::ParseBoardFrames(WFClientStruct& client, const BYTE* data, int length, bool identifyingRead) {
  // The connection's own record needs no reference of ours: only this thread
  // replaces it. A copy would be a locked add on a count the data senders
  // change all the time.
  std::shared_ptr<tagQZBoardInfo> found;
  tagQZBoardInfo* board = client.m_pBoard.get();
  if (board == nullptr && m_pHub != nullptr) {
    found = m_pHub->FindBoard(client.m_strBoardId);
    board = found.get();
  }
  if (board == nullptr || length <= 0) {
    return;
  }
  BYTE* const buf = client.RecvBuf();
  // A newer connection of the same board owns the record now: Receive skips it.
  board->Receive(client.m_dwConnID, [&] {
    if (client.m_nRecvLen + length > WFClientStruct::kRecvBufSize) {
      client.m_nRecvLen = 0;
      if (length > WFClientStruct::kRecvBufSize) {
        data += length - WFClientStruct::kRecvBufSize;
        length = WFClientStruct::kRecvBufSize;
      }
    }
    // A flooding board must not grow its record without bound; a real one never
    // reaches either bound.
    const std::int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count();
    const tagServerLimits limits = m_settings.Limits();
    const int rate = limits.nPenFramesPerSecond;
    const int pointsMax = limits.nBoardPointsMax;
    std::memcpy(buf + client.m_nRecvLen, data, static_cast<std::size_t>(length));
    const int total = client.m_nRecvLen + length;
    tagQZBoardInfo& rec = *board;
    const int consumed = boardframes::ScanBoardFrames(
        buf, total,
        [&](const BYTE* frame) {
          if (rec.m_penGate.Admit(nowMs, rec.GetPointCount(), rate, pointsMax) == CPenFrameGate::Verdict::kTake) {
            ProcessFDFEData(rec, frame, 0, boardframes::kPenFrameLen);
          }
        },
        [&](int cmd, const BYTE* payload, int n) {
          // A mode-and-size frame read together with the identifying frame counts
          // as if it had come first: its ranges apply to the points behind it.
          if (identifyingRead && cmd == boardcmd::kCmdModeSize && n == kModeSizeLen) {
            ApplyModeSize(client, payload, m_settings);
          } else {
            HandleBoardCmd(rec, payload, n, cmd);
          }
        });
    int rest = total - consumed;
    if (rest >= kBoardTailMax) {
      rest = 0;
    } else if (rest > 0 && consumed > 0) {
      std::memmove(buf, buf + consumed, static_cast<std::size_t>(rest));
    }
    client.m_nRecvLen = rest;
    CPenFrameGate::Report dropped;
    if (board->m_penGate.TakeReport(nowMs, dropped)) {
      if (dropped.nOverRate > 0) {
        QZLOG("Warning==>WFServer Pen Frames Over Rate:" << board->m_strBoardId << " " << dropped.nOverRate);
      }
      if (dropped.nFull > 0) {
        QZLOG("Warning==>WFServer Board Points Full:" << board->m_strBoardId << " " << dropped.nFull);
      }
    }
  });
}

int CWFServer::HandleBoardCmd(tagQZBoardInfo& board, const BYTE* payload, int length, int cmd) {
  switch (cmd) {
    case boardcmd::kCmdReply:
      if (m_settings.ReplyTo0E()) {
        SendCmd(board.m_dwConnID.load(), m_settings.Reply0ECmd());
      }
      break;
    case boardcmd::kCmdLFlag:
      if (length == 1) {
        board.m_bLFlag.store(payload[0] != 0);
      }
      break;
    case boardcmd::kCmdStrength:
      board.SetStrengthText(PayloadText(payload, length));
      break;
    default:
      break;
  }
  return 0;
}

int CWFServer::ProcessFDFEData(tagQZBoardInfo& board, const BYTE* buf, int offset, int length) {
  const BYTE* f = buf + offset;
  const int kind = f[2] & 3;
  const int sub = f[3] & 0x0F;
  int status = kPenNone;
  int x = 0;
  int y = 0;
  float pressure = 0.0f;
  int p = 0;
  int hardKey = 0;
  int softKey = 0;

  switch (kind) {
    case boardcmd::kKindKey:
      status = sub == 1 ? kPenKeyDown : kPenKeyOther;
      hardKey = f[4];
      softKey = f[5];
      p = Le16(f + 8);
      pressure = static_cast<float>(p);
      break;
    case boardcmd::kKindCounter: {
      const std::uint32_t counter = Le32(f + 6);
      // Outside a send test a counter frame is neither counted nor stored.
      const std::optional<tagSendTestCounts> counts =
          m_pTests != nullptr ? m_pTests->CountFrame(board, static_cast<int>(counter)) : std::nullopt;
      if (!counts) {
        return length;
      }
      if (static_cast<int>(counter) != counts->expected) {
        QZLOG("Error Test==>ProcessFDFEData:" << board.m_strBoardId << static_cast<int>(counter) << "  "
                                              << counts->expected);
      }
      status = kPenCounter;
      pressure = static_cast<float>(counter);
      break;
    }
    case boardcmd::kKindPos:
      if (sub > boardcmd::kSubRange) {
        return length;
      }
      x = Le16(f + 4);
      y = Le16(f + 6);
      p = Le16(f + 8);
      pressure = static_cast<float>(p);
      if (sub == boardcmd::kSubTouch) {
        if (board.m_bPenDown) {
          status = kPenMove;
        } else if (x > 0 && y > 0) {
          board.m_bPenDown = true;
          status = kPenDown;
        } else {
          // A touch without a position cannot start a stroke; it yields no point.
          QZLOG("Error QZPenStatus Down:" << board.m_nLastX << ":" << board.m_nLastY << ":" << x << ":" << y);
          return length;
        }
      } else if (!board.m_bPenDown) {
        status = sub == boardcmd::kSubRange ? kPenHover : kPenOut;
      } else {
        board.m_bPenDown = false;
        status = kPenUp;
      }
      break;
    default:
      return length;
  }

  if ((status == kPenHover || status == kPenMove) && std::abs(x - board.m_nLastX) < m_settings.DedupX() &&
      std::abs(y - board.m_nLastY) < m_settings.DedupY()) {
    return length;
  }

  tagQZDataPacket* pt = board.NextPointSlot(&m_pointPages);
  if (pt == nullptr) {
    return length;
  }
  pt->m_byBitsA = static_cast<std::uint8_t>(f[2] >> 2);
  pt->m_byBitsB = static_cast<std::uint8_t>(f[3] >> 4);
  pt->m_byHardKey = static_cast<std::uint8_t>(hardKey);
  // Published with the point count below: no fence of its own.
  pt->m_bySoftKey.store(static_cast<std::uint8_t>(softKey), std::memory_order_relaxed);
  if ((status == kPenMove || status == kPenUp) &&
      (std::abs(x - board.m_nLastX) > kJumpMax || std::abs(y - board.m_nLastY) > kJumpMax ||
       boardrules::LacksPosition(x, y))) {
    QZLOG("Error QZPenStatus:" << status << ":" << board.m_nLastX << ":" << board.m_nLastY << ":" << x << ":" << y);
    x = board.m_nLastX;
    y = board.m_nLastY;
  }
  const int yRange = m_settings.YRange();
  const int xRange = m_settings.XRange();
  pt->m_nFlipY = yRange - y;
  pt->m_nX = static_cast<std::uint16_t>(x);  // a frame's 16-bit x, or the last one
  pt->m_fNormFlipY = static_cast<float>(pt->m_nFlipY) / static_cast<float>(yRange);
  pt->m_fNormX = static_cast<float>(x) / static_cast<float>(xRange);
  pt->m_fPressure = pressure;
  pt->m_byStatus = static_cast<std::uint8_t>(status);
  pt->m_nTime = static_cast<int>(CServerSettings::TickNow() - m_settings.StartTick() - static_cast<std::uint32_t>(board.m_nJoinTime));

  board.m_nLastStatus = status;
  if (status == kPenKeyDown || status == kPenKeyOther) {
    board.m_nHardKey.store(hardKey);
    board.m_nSoftKey.store(softKey);
  } else if (status != kPenCounter) {
    // A counter frame carries no position: it must not move the pen.
    board.m_nLastX = x;
    board.m_nLastY = y;
  }
  const int index = board.AddPoint(pt);
  if (status != kPenCounter) {
    board.m_nFrameValue.store(p);
  }

  if ((status == kPenKeyDown || status == kPenKeyOther) && m_pEvents != nullptr) {
    auto pen = std::make_unique<PenEvent>(board.m_strBoardId);
    pen->m_nStatus = status;
    pen->m_nHardKey = hardKey;
    pen->m_nSoftKey = softKey;
    pen->m_nPointIndex = index;
    HubEvent ev;
    ev.code = kEvBoardKey;
    ev.pen = std::move(pen);
    m_pEvents->Post(std::move(ev));
  }
  if (status == kPenDown || status == kPenUp) {
    board.OnRecordedPoint(status, index, m_settings.IndexScale());
  }
  return length;
}
