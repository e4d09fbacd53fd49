// Fields of a whole record (the worksheet state block, the settings block) read and written
// by byte offset. Offsets that do not leave room for the field inside the record read 0 and
// are not written.
#pragma once

#include <cstdint>
#include <cstring>

namespace sheet {

template <typename T>
T RecordField(const uint8_t* record, int record_bytes, int offset) {
    T value{};
    if (offset >= 0 && offset + static_cast<int>(sizeof(T)) <= record_bytes)
        std::memcpy(&value, record + offset, sizeof(T));
    return value;
}

template <typename T>
void SetRecordField(uint8_t* record, int record_bytes, int offset, T value) {
    if (offset >= 0 && offset + static_cast<int>(sizeof(T)) <= record_bytes)
        std::memcpy(record + offset, &value, sizeof(T));
}

}  // namespace sheet
