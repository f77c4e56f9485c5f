// Runs the vornrender binary (VORNRENDER_PATH) from a test in a scratch
// directory of its own, and reads back what it printed and wrote.
#pragma once

#include "exr_readback.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#ifndef VORNRENDER_PATH
#error "VORNRENDER_PATH must name the vornrender binary"
#endif

namespace vorn::test {

struct RenderRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class ScratchDirectory {
  public:
    ScratchDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vornrender-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(file(name)) << text;
        return file(name);
    }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

  private:
    std::string path_;
};

// vornrender with the arguments, its output captured in files of the directory.
inline RenderRun runVornrender(const ScratchDirectory& scratch, const std::string& arguments) {
    const std::string command = std::string("'") + VORNRENDER_PATH + "' " + arguments + " > '" +
                                scratch.file("stdout.txt") + "' 2> '" + scratch.file("stderr.txt") + "'";
    const int status = std::system(command.c_str());
    RenderRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = scratch.read("stdout.txt");
    run.err = scratch.read("stderr.txt");
    return run;
}

} // namespace vorn::test
