#pragma once

// For the stand-ins: puts an answer into the caller's buffer the way
// SiblingAbi.h says (at most size bytes, zero included) and returns its
// whole length.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

inline int32_t SiblingAnswer(const std::string& answer, char* buffer, int32_t size)
{
    if (buffer && size > 0) {
        const size_t kept = std::min(answer.size(), size_t(size - 1));
        std::memcpy(buffer, answer.data(), kept);
        buffer[kept] = '\0';
    }
    return int32_t(answer.size());
}
