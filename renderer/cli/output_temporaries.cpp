/*
 * Manages output files through hidden temporaries in the same directory as the final files. A
 * render first clears what ended processes left, then creates one temporary per file, fills them
 * by name, and last renames them all under a directory lock. The lists of temporaries and files
 * run in parallel: the same index means the same output. No state is kept in memory between calls;
 * the process number inside each name tells a later render whose file it is.
 */
#include "output_temporaries.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

namespace vorn::cli {

namespace {

namespace fs = std::filesystem;

// mkstemp needs these six characters at the end of the name and replaces them; their length is
// also how ownerOf recognises a temporary.
constexpr const char* uniqueTail = "XXXXXX";

// The closing dot keeps the stem "scene" from matching a temporary of "scene2".
std::string hiddenPrefix(const std::string& stem) {
    return "." + stem + ".";
}

// The process number in a temporary's name ".NAME.PID.XXXXXX"; 0 when it has none.
pid_t ownerOf(const std::string& name) {
    // Read from the right, since the file's own name may hold dots: ".scene.exr.4711.aB3xYz" has a
    // six-character tail, and the part before it gives 4711.
    const size_t tail = name.rfind('.');
    if (tail == std::string::npos || name.size() - tail - 1 != std::strlen(uniqueTail)) {
        return 0;
    }
    const size_t pid = name.rfind('.', tail - 1);
    if (pid == std::string::npos || pid + 1 >= tail) {
        return 0;
    }
    const std::string digits = name.substr(pid + 1, tail - pid - 1);
    // Nine digits at most keep the number within a 32-bit pid_t, and the digit test keeps
    // std::stol from throwing.
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) {
        return 0;
    }
    return static_cast<pid_t>(std::stol(digits));
}

// Signal 0 delivers nothing and only checks the process. A refusal for lack of permission means
// that it exists, so just ESRCH counts as ended.
bool processEnded(pid_t pid) {
    return kill(pid, 0) != 0 && errno == ESRCH;
}

// Holds an exclusive lock of the output directory while it lives: renders
// into one directory rename their files one render at a time.
class DirectoryLock {
  public:
    explicit DirectoryLock(const std::string& directory)
        : fd_(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ >= 0) {
            flock(fd_, LOCK_EX);
        }
    }
    ~DirectoryLock() {
        if (fd_ >= 0) {
            flock(fd_, LOCK_UN);
            close(fd_);
        }
    }
    // A copy would unlock and close the same descriptor a second time.
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

  private:
    int fd_;
};

} // namespace

bool createTemporaries(const std::vector<std::string>& files, std::vector<std::string>& temporaries,
                       std::string& error) {
    temporaries.clear();
    for (const std::string& file : files) {
        const fs::path path(file);
        // Placed in the file's own directory so that the later rename stays within one file
        // system.
        std::string name = (path.parent_path() / ("." + path.filename().string() + "." +
                                                  std::to_string(getpid()) + "." + uniqueTail))
                               .string();
        const int fd = mkstemp(name.data());
        if (fd < 0) {
            // The cause is read from errno before the clean-up, whose own calls could change it.
            error = "cannot create a temporary file beside " + file + ": " + std::strerror(errno);
            removeTemporaries(temporaries);
            temporaries.clear();
            return false;
        }
        // mkstemp has created the file, which holds the name; the writers open it again by path.
        close(fd);
        temporaries.push_back(name);
    }
    return true;
}

void removeTemporaries(const std::vector<std::string>& temporaries) {
    for (const std::string& temporary : temporaries) {
        // With an error code, remove reports a failure here instead of throwing, so one file that
        // cannot go does not keep the rest.
        std::error_code ignored;
        fs::remove(temporary, ignored);
    }
}

void removeStaleTemporaries(const std::string& directory, const std::string& stem) {
    std::error_code problem;
    const std::string prefix = hiddenPrefix(stem);
    for (fs::directory_iterator entry(directory, problem), end; !problem && entry != end;
         entry.increment(problem)) {
        const std::string name = entry->path().filename().string();
        const pid_t owner = name.compare(0, prefix.size(), prefix) == 0 ? ownerOf(name) : 0;
        std::error_code ignored;
        // The test for a positive owner comes first: kill with process 0 would address the
        // caller's own process group.
        if (owner > 0 && processEnded(owner) && entry->is_regular_file(ignored)) {
            fs::remove(entry->path(), ignored);
        }
    }
}

bool renameIntoPlace(const std::string& directory, const std::vector<std::string>& temporaries,
                     const std::vector<std::string>& files, std::string& error) {
    const DirectoryLock lock(directory);
    for (size_t k = 0; k < files.size(); ++k) {
        if (std::rename(temporaries[k].c_str(), files[k].c_str()) != 0) {
            error = "cannot rename " + temporaries[k] + " to " + files[k] + ": " + std::strerror(errno);
            // Files before k are already in place and stay. If the third of five fails (k = 2),
            // the first two keep their final names and temporaries 2 to 4 are removed.
            removeTemporaries({temporaries.begin() + static_cast<std::ptrdiff_t>(k), temporaries.end()});
            return false;
        }
    }
    return true;
}

} // namespace vorn::cli
