// Fuzz target: the settings file reader over arbitrary text. Whatever it
// accepts writes back and reads again as the same four values.
#include <cstddef>
#include <cstdint>

#include "memory_fs.h"
#include "settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    splicora::fuzz::MemoryFileSystem fs;
    fs.put("/m/splcra.ini", {data, data + size});
    const QString path = QStringLiteral("/m/splcra.ini");
    const auto values = splicora::window::readSettings(path, fs);
    if (!values) return 0;
    if (!splicora::window::writeSettings(path, *values, fs)) __builtin_trap();
    const auto again = splicora::window::readSettings(path, fs);
    if (!again || again->check1 != values->check1 || again->check2 != values->check2 ||
        again->top != values->top || again->left != values->left) {
        __builtin_trap();
    }
    return 0;
}
