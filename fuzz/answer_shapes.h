#pragma once
// The answer forms the client decodes, as the first byte of a client_answer_fuzzer input
// and of the seeds that seed_collector writes. The byte's high bit marks an input whose
// rest is the plain payload, which the fuzzer seals the way the server does; without it,
// the rest is the whole answer as it came over the wire.

#include <cstdint>

enum class AnswerShape : std::uint8_t {
    ServerInfo = 0,     // "/ServerInfo": plain "data" object
    UserRecord = 1,     // "/UserAllInfo", "/UserLoginCheck": encrypted "data" object
    PagedList = 2,      // "/MostNewImage": {"data": {"totalCount", "list": encrypted array}}
    DoubleEncoded = 3,  // "/CoverRandom": encrypted JSON string holding the array's text
    EncryptedList = 4,  // "/RandomImage": encrypted array
};
constexpr int kAnswerShapeCount = 5;
constexpr std::uint8_t kPlainPayload = 0x80;
