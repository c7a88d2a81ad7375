// The source a cut record names, as write-back finds and checks it: beside
// the record when the folder was moved, and with the CRC-32 of the cut's
// range compared against the bytes it now holds.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "cut_record.h"
#include "cutsplice.h"
#include "file_io.h"

namespace splicora::cutsplice {

// Where a record's source is looked for when the path it names is missing:
// the file of the same name in the record's own folder.
std::string sourceBesideRecord(const std::string& recordPath, const CutRecord& rec);

// Points rec.sourcePath at the source to read: the path the record names, or,
// when nothing is there, the file of the same name beside the record (a line
// says so). The record's other checks hold for either. False (the refusal,
// naming every path looked at, logged) when neither is there; a source that
// cannot be opened for another reason is left to the caller's open.
bool locateRecordSource(const std::string& recordPath, CutRecord& rec, LogSink& log,
                        analysis::FileSystem& fs);

// The CRC-32 of count bytes from position pos, read in chunks; false (reason
// set when known) when they cannot all be read, or as soon as stop (when
// given) is set.
bool crc32OfRange(analysis::ByteReader& reader, int64_t pos, int64_t count, uint32_t& crc,
                  std::string* reason = nullptr, const std::atomic<bool>* stop = nullptr);

// Whether the source's bytes from start_pos to the tail (end_pos +
// last_frame_len) give the CRC the record holds: the refusal line when they
// do not or cannot be read, nothing when they do or the record holds no CRC
// (written by an older version). RangeCheck makes this check beside a
// write-back.
std::optional<std::string> rangeRefusal(analysis::ByteReader& source, const CutRecord& rec,
                                        const std::atomic<bool>* stop = nullptr);

}  // namespace splicora::cutsplice
