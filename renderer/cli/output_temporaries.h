// The temporary files a render writes before it renames them into place.
// Each is hidden and unique to the process (".scene.exr.PID.XXXXXX" beside
// "scene.exr"), so that no reader takes one for output and two renders of one
// scene never write the same file; those a killed render left behind are
// removed by the next render of the same scene. The renames of one render run
// under a lock of the directory, so that two renders of a scene into one
// directory leave the whole set of one of them.
#pragma once

#include <string>
#include <vector>

namespace vorn::cli {

// Creates a hidden, unique temporary beside each file; false with the cause
// in `error` (none are left then).
bool createTemporaries(const std::vector<std::string>& files, std::vector<std::string>& temporaries,
                       std::string& error);

void removeTemporaries(const std::vector<std::string>& temporaries);

// Removes the temporaries of renders of `stem` into `directory` whose process has ended.
void removeStaleTemporaries(const std::string& directory, const std::string& stem);

// Renames each temporary to its file under the lock of the directory; false
// with the cause when one cannot be renamed (the rest are removed).
bool renameIntoPlace(const std::string& directory, const std::vector<std::string>& temporaries,
                     const std::vector<std::string>& files, std::string& error);

} // namespace vorn::cli
