// msgpack bodies of the work-client link: encoding of every class that has a
// body layout and decoding of frame bodies into their classes. All functions are
// stateless and safe from any thread on objects the caller owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/jwmsg.h"
#include "common/qztmmsg.h"

// Appends the message's msgpack array (smallest standard forms; floats always as
// 32-bit floats). For types 7 and 128 this is the msgpack part only, without the
// raw tail. False, with nothing appended, when the type has no body layout or the
// object is not of the class its type code names.
bool EncodeMsgBody(const CQZComMsg& msg, std::vector<std::uint8_t>& out);
// The same into a new buffer; empty when the message cannot be encoded.
std::vector<std::uint8_t> EncodeMsgBody(const CQZComMsg& msg);

// Decodes one frame body by the frame's type byte into a new message of that
// type's class. Types 7 and 128 take the body with its raw tail (the 2-byte
// msgpack length first). Null on any failure: malformed or oversized msgpack,
// not an array, an element of the wrong form or out of range, a body type code
// that differs from the frame's type, a raw tail that disagrees with the declared
// lengths, a type without a body layout, or memory exhaustion. Bytes behind the
// first msgpack object are ignored.
std::unique_ptr<CQZComMsg> DecodeMsgBody(std::uint8_t frameType, const std::uint8_t* body,
                                         std::size_t length);

// Decodes one question blob of an answer card into a new question message of the
// type (120 to 127). Null when the type is not a question type, the bytes fail to
// decode, or the blob's own type code or kind differ from that class's.
std::unique_ptr<CQZTMMsg> GenQZTMMsg(std::int32_t type, const std::uint8_t* bytes,
                                     std::size_t length);

// Appends one pen point packed alone (20 to 27 bytes).
void PackPenPoint(const PackedPenPoint& point, std::vector<std::uint8_t>& out);
// Reads one packed pen point; false when the bytes are not one.
bool UnpackPenPoint(const std::uint8_t* bytes, std::size_t length, PackedPenPoint& point);
