// Writing the pieces of a split: each piece's bytes (tags, header frame, the
// source's frames copied as they are) into a temporary file beside its
// target, and the targets taking their place only when every piece has been
// written out, so that a failure leaves no piece and no temporary file.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "block_crcs.h"
#include "file_io.h"
#include "piece_plan.h"
#include "piece_tags.h"
#include "source_frames.h"

namespace splicora::split {

// The reservoir facts of the source's frames, read from the file; readOk
// turns false on a read error.
FactsOf reservoirFacts(analysis::ByteReader& reader, const SourceFrames& s, bool& readOk);

// The grid of the source's frames that the plan works on.
Grid gridOf(const SourceFrames& s);

// The pieces' paths in folder: NAME-01.EXT, NAME-02.EXT, ... after the
// source's name, zero-padded to the width of the count, at least 2.
std::vector<std::string> piecePaths(const std::string& source, const std::string& folder,
                                    size_t count);

struct PieceJob {
    std::string path;
    PiecePlan plan;
    PieceText text;
};

// Writes one piece to writer, its frames' music CRC (Layer III only) taken
// from the source's block CRCs. False with error set when reading or writing
// failed.
bool writePiece(analysis::ByteReader& reader, const SourceFrames& s,
                const std::optional<Id3Tag>& sourceTag, const PieceJob& job,
                analysis::ByteWriter& writer, std::string& error);

// One job a piece: its path in folder (as piecePaths names it), its plan,
// and its track number n of N.
std::vector<PieceJob> pieceJobs(const std::string& source, const std::string& folder,
                                const std::vector<PiecePlan>& plans);

struct WriteResult {
    bool ok = false;
    std::string error;              // why not, naming the piece
    std::string existing;           // or the piece that appeared at its place when replacing was refused
    bool removedCommitted = false;  // a rename failed after others: those pieces were removed
};

// Writes every piece to a temporary file, two at a time, then renames them
// all into place; with noClobber a piece never replaces a file that is at its
// place by then. When a rename fails part way, the pieces already renamed
// are removed again.
WriteResult writePieces(analysis::FileSystem& fs, analysis::ByteReader& reader,
                        const SourceFrames& s, std::span<const PieceJob> jobs,
                        bool noClobber = false);

}  // namespace splicora::split
