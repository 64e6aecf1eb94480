#include "atomicfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace ts {

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {}

AtomicFile::~AtomicFile() {
    if (file_) std::fclose(file_);
    if (!temp_.empty()) std::remove(temp_.c_str());
}

bool AtomicFile::open() {
    // mkstemp keeps the name unpredictable and never reuses an existing file.
    std::string pattern = path_ + ".XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        error_ = path_ + ": cannot create the file (" + std::strerror(errno) + ")";
        return false;
    }
    temp_ = pattern;
    file_ = fdopen(fd, "wb");
    if (!file_) {
        ::close(fd);
        error_ = path_ + ": cannot create the file (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

void AtomicFile::write(std::string_view text) {
    if (!file_ || failed_) return;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        failed_ = true;
        error_ = path_ + ": cannot write the file (" + std::strerror(errno) + ")";
    }
}

bool AtomicFile::commit() {
    if (!file_) return false;
    const bool flushed = std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
    const int err = errno;
    std::fclose(file_);
    file_ = nullptr;
    if (failed_) return false;
    if (!flushed) {
        error_ = path_ + ": cannot write the file (" + std::strerror(err) + ")";
        return false;
    }
    // Keep the permissions a plain new file would get, not mkstemp's 0600.
    const mode_t mask = umask(0);
    umask(mask);
    std::filesystem::permissions(temp_, static_cast<std::filesystem::perms>(0666 & ~mask));
    if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
        error_ = path_ + ": cannot replace the file (" + std::strerror(errno) + ")";
        return false;
    }
    temp_.clear();
    return true;
}

std::string WriteFileAtomically(const std::string& path,
                                const std::function<void(AtomicFile&)>& fill) {
    AtomicFile file(path);
    if (!file.open()) return file.error();
    fill(file);
    if (!file.commit()) return file.error();
    return {};
}

}  // namespace ts
