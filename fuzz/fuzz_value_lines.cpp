// Fuzz target: the value-per-line reader over arbitrary text, read as the
// settings file is (two 16-bit numbers, two 32-bit numbers) and as a cut
// record is (two texts, three 32-bit numbers), then written back and re-read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "value_lines.h"

using splicora::cutsplice::ValueLinesReader;
using splicora::cutsplice::ValueLinesWriter;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        ValueLinesReader settings(text);
        int16_t a = 0, b = 0;
        int32_t c = 0, d = 0;
        if (settings.readInt16(a) && settings.readInt16(b) && settings.readInt32(c) && settings.readInt32(d)) {
            // What was read writes back and reads again unchanged.
            ValueLinesWriter w;
            w.number(a);
            w.number(b);
            w.number(c);
            w.number(d);
            ValueLinesReader again(w.data());
            int16_t a2 = 0, b2 = 0;
            int32_t c2 = 0, d2 = 0;
            if (!again.readInt16(a2) || !again.readInt16(b2) || !again.readInt32(c2) || !again.readInt32(d2) ||
                a != a2 || b != b2 || c != c2 || d != d2) {
                __builtin_trap();
            }
        }
    }
    {
        ValueLinesReader record(text);
        std::string s, e;
        int32_t n = 0;
        if (record.readText(s) && record.readText(e)) {
            if (s.find("\r\n") != std::string::npos) __builtin_trap();
            while (record.readInt32(n)) {
            }
        }
    }
    return 0;
}
