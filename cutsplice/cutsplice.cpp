#include "cutsplice.h"

namespace splicora::cutsplice {

ExtractResult extract(const ExtractRequest&, LogSink&, analysis::FileSystem&) { return {}; }
ReplaceResult replaceFromRecord(const std::string&, LogSink&, analysis::FileSystem&) { return {}; }

}  // namespace splicora::cutsplice
