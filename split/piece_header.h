// The pieces' header frames are the stream model's (header_frame.h): a
// deletion and a join rebuild their outputs' header frames the same way.
#pragma once

#include "header_frame.h"

namespace splicora::split {

using stream::fillPieceHeader;
using stream::makePieceHeader;
using stream::PieceCounts;

}  // namespace splicora::split
