#pragma once
// The account that server_request_fuzzer signs in before fuzzing and that the seed
// requests name: the first account of a fresh data folder, so its "user_id" is 1.

inline constexpr const char *kFuzzAccount = "fuzz_user";
inline constexpr const char *kFuzzPassword = "Fuzzing123";
inline constexpr const char *kFuzzEmail = "fuzz@example.com";
inline constexpr int kFuzzUserId = 1;
