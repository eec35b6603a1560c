// A bench's own folder under the temp directory, for an engine's data (caches, log) or for
// content a bench writes: empty when made, removed when it goes. The name carries the
// process id, so two runs side by side never share caches.
#pragma once

#include <filesystem>
#include <string_view>

namespace wsbench {

class ScratchDir {
public:
    // <temp>/wildscope-bench-<pid>-<what>
    explicit ScratchDir(std::string_view what);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& sub) const { return path_ / sub; }

    // Empty again, so the next engine on it starts cold (no navigation, mesh or sound caches).
    void clear() const;

private:
    std::filesystem::path path_;
};

}  // namespace wsbench
