// An in-memory file system for the fuzz targets: files are byte vectors in a
// map, writers publish into the map on commit(), exactly like the real
// writer's rename.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "file_io.h"

namespace splicora::fuzz {

class MemoryFileSystem : public analysis::FileSystem {
public:
    using Bytes = std::vector<uint8_t>;
    std::map<std::string, std::shared_ptr<Bytes>> files;

    void put(const std::string& path, Bytes data) { files[path] = std::make_shared<Bytes>(std::move(data)); }

    std::unique_ptr<analysis::ByteReader> openReader(const std::string& path,
                                                     analysis::OpenError& err) override;
    std::unique_ptr<analysis::ByteWriter> createWriter(const std::string& target,
                                                       analysis::OpenError& err) override;
    bool sameFile(const std::string& a, const std::string& b) override {
        return a == b && files.count(a) != 0;
    }
    bool exists(const std::string& path) override { return files.count(path) != 0; }
    bool removeFile(const std::string& path) override { return files.erase(path) != 0; }
};

}  // namespace splicora::fuzz
