// Inside the analysis library: the real files' writer, which the real file
// system makes and the range copy hands to the kernel.
#pragma once

#include <memory>
#include <string>

#include "file_io.h"

namespace splicora::analysis {

// A path with a NUL byte would name another file once handed to the system
// (everything after the NUL is dropped), so such a path names no file at all.
inline bool hasNul(const std::string& path) { return path.find('\0') != std::string::npos; }

// A writer for target: a new temporary file in target's folder, renamed to
// target by commit(). Nothing, with err's message, when it cannot be made.
std::unique_ptr<ByteWriter> createPosixWriter(const std::string& target, OpenError& err);

// The descriptor of a writer made by createPosixWriter, or -1 for any other.
int posixWriterFd(ByteWriter& writer);

}  // namespace splicora::analysis
