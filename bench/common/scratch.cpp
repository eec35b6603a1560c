/*
 * Creates, empties and deletes a bench's temporary folder; clear() throws on failure, the
 * destructor does not.
 */
#include "bench/common/scratch.h"

#include <unistd.h>

#include <string>
#include <system_error>

namespace wsbench {

namespace fs = std::filesystem;

ScratchDir::ScratchDir(std::string_view what)
    : path_(fs::temp_directory_path() / ("wildscope-bench-" + std::to_string(::getpid()) + "-" + std::string(what))) {
    clear();
}

ScratchDir::~ScratchDir() {
    // Taking the error code keeps a failed removal from throwing.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void ScratchDir::clear() const {
    fs::remove_all(path_);
    fs::create_directories(path_);
}

}  // namespace wsbench
