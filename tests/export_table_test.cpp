// The export tables of KeloShaderSDK/README.md against the library's dynamic
// symbol table and the sources: one row per shader export, naming the file
// that defines it, its declared parameter block and existing test suites, and
// every toolkit export under the header that declares it.
#include "library_exports.h"
#include "shaders/keloDeclaredShaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cxxabi.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Definition order matters: tableName is computed from the two paths above it, and objects in one
// source file are initialised from top to bottom.
const fs::path repository = VORN_SOURCE_DIR;
const fs::path exportTable = VORN_EXPORT_TABLE;
const std::string tableName = fs::relative(exportTable, repository).generic_string();

// A file that cannot be opened gives an empty string, so later word searches in it simply fail and
// the tests report that.
std::string fileText(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool isIdentifierCharacter(char c) {
    // The cast is needed because std::isalnum is undefined for negative values, which a plain char
    // can hold for non-ASCII text.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Whether `word` stands in `text` as a whole identifier.
bool containsWord(const std::string& text, const std::string& word) {
    // A hit inside a longer identifier is passed over and the search goes on one character later.
    // Looking for `phong` in "phong_version phong", the hit at 0 fails because `_` follows, and
    // the one at 14 counts.
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const size_t end = at + word.size();
        if ((at == 0 || !isIdentifierCharacter(text[at - 1])) &&
            (end == text.size() || !isIdentifierCharacter(text[end]))) {
            return true;
        }
    }
    return false;
}

std::string trimmed(const std::string& text) {
    const size_t begin = text.find_first_not_of(' ');
    // Strips spaces alone, no tabs; a text of nothing but spaces becomes empty.
    return begin == std::string::npos ? std::string()
                                      : text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

std::string withoutBackticks(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '`'), text.end());
    return text;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    // An empty text gives no parts, and a trailing separator adds no empty one: "a,,b" gives three
    // parts, "a," gives one.
    for (std::string part; std::getline(in, part, separator);) {
        parts.push_back(trimmed(part));
    }
    return parts;
}

// A row of a README table: its cells as written, and where it stands.
struct TableRow {
    std::string where; // "KeloShaderSDK/README.md:LINE"
    std::vector<std::string> cells;

    // `at` throws when the cell is missing, so tests that read beyond the first cell assert the
    // row's cell count first.
    std::string name(size_t cell) const { return withoutBackticks(cells.at(cell)); }
};

// The rows of the table whose first heading is `firstHeading`, its rule line skipped.
std::vector<TableRow> tableRows(const std::string& firstHeading) {
    // Reads up to the end of the first matching table. Rows of other tables before it are skipped,
    // because their first cell is not the heading, and a missing file gives no rows.
    std::ifstream in(exportTable);
    std::vector<TableRow> rows;
    bool inTable = false;
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        // With start position 0, rfind looks at the first character alone, so this asks whether
        // the line begins with a bar.
        if (line.rfind('|', 0) != 0) {
            if (inTable) {
                break;
            }
            continue;
        }
        // Drops the outer bars: "| a | b |" becomes " a | b ", which splits into "a" and "b". A
        // row has to end with a bar, or its last cell is lost.
        const std::string inner = line.substr(1, line.find_last_of('|') - 1);
        std::vector<std::string> cells = split(inner, '|');
        if (!inTable) {
            // The heading line switches the table on but is not itself stored as a row.
            inTable = !cells.empty() && cells[0] == firstHeading;
        } else if (inner.find_first_not_of("-:| ") != std::string::npos) {
            // The rule line consists of dashes, colons, bars and spaces, so one other character is
            // enough to make a line a data row.
            rows.push_back({tableName + ":" + std::to_string(lineNumber), std::move(cells)});
        }
    }
    return rows;
}

// A decorated export by its plain name; "" for what is not a global function.
std::string plainName(const std::string& symbol) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence the release through std::free. On
    // failure it returns null with a nonzero status, and the symbol is kept as it is.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status), std::free);
    const std::string name = status == 0 ? std::string(demangled.get()) : symbol;
    // The parameter list is cut off before the check for "::", so a global function taking a
    // std::string still counts as global. "f(int)" gives "f", and "ns::f(int)" gives an empty
    // name.
    const std::string head = name.substr(0, name.find('('));
    return head.find("::") == std::string::npos ? head : std::string();
}

// The library's exports: its shaders (the names with a _version export) and the rest.
struct Exports {
    std::set<std::string> shaders;
    std::set<std::string> toolkit;
};

bool endsWith(const std::string& text, const std::string& suffix) {
    // The text must be longer than the suffix, so a bare "_version" does not match and cannot
    // yield a shader with an empty name.
    return text.size() > suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

const std::string versionSuffix = "_version";
const char* const lifeCycleSuffixes[] = {"_version", "_init", "_exit"};

bool isShaderExport(const std::set<std::string>& shaders, const std::string& name) {
    return shaders.count(name) != 0 ||
           std::any_of(std::begin(lifeCycleSuffixes), std::end(lifeCycleSuffixes),
                       [&](const std::string& suffix) {
                           // Strips the suffix and looks for the rest among the shaders:
                           // `phong_init` belongs to a shader if `phong` is one, otherwise it is a
                           // toolkit export.
                           return endsWith(name, suffix) &&
                                  shaders.count(name.substr(0, name.size() - suffix.size())) != 0;
                       });
}

Exports readExports() {
    vorn::host::LibraryExports symbols;
    std::string error;
    // EXPECT is used because ASSERT needs a function that returns void. After a failure the sets
    // are built from whatever was read.
    EXPECT_TRUE(vorn::host::readLibraryExports(VORN_LIBRARY_PATH, symbols, error)) << error;
    Exports exports;
    // The shader set must be complete before the second pass, which uses it to keep shaders and
    // their life-cycle functions out of the toolkit set.
    for (const std::string& name : symbols.functions) {
        if (endsWith(name, versionSuffix)) {
            exports.shaders.insert(name.substr(0, name.size() - versionSuffix.size()));
        }
    }
    for (const auto* names : {&symbols.functions, &symbols.data}) {
        for (const std::string& symbol : *names) {
            // Overloads of one function share a plain name and so become a single toolkit entry.
            const std::string name = symbol.rfind("_Z", 0) == 0 ? plainName(symbol) : symbol;
            if (!name.empty() && !isShaderExport(exports.shaders, name)) {
                exports.toolkit.insert(name);
            }
        }
    }
    return exports;
}

const Exports& libraryExports() {
    // The library is read once, on first use, and the result is shared by the tests; a read error
    // therefore shows up in whichever test runs first.
    static const Exports exports = readExports();
    return exports;
}

// The parameter-block cell of a shader, as the list of declared shaders gives it.
#define VORN_BLOCK_CELL(shader, result, Parameters, LIST) {#shader, "`" #Parameters "` (`" #LIST "`)"},
// The # operator takes the argument as spelled, without expanding it, so the cell shows the names
// from the list and not what they stand for.
#define VORN_NO_BLOCK_CELL(shader, result) {#shader, "none"},
const std::map<std::string, std::string> declaredBlocks = {
    KELO_DECLARED_SHADERS(VORN_BLOCK_CELL, VORN_NO_BLOCK_CELL)};

std::string blockCell(const std::string& shader) {
    const auto found = declaredBlocks.find(shader);
    // A shader missing from the list gets the same cell as one declared without a block.
    return found != declaredBlocks.end() ? found->second : "none";
}

// The files under `folder` with the extension that `wanted(path, text)` takes,
// by their paths in the repository.
template <typename Wanted>
std::vector<std::string> filesWhere(const fs::path& folder, const std::string& extension,
                                    const Wanted& wanted) {
    // The extension is checked before the text is read, so other files are not opened. Paths use
    // forward slashes on any platform, which the "tests/" prefix check relies on.
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(repository / folder)) {
        const std::string path = fs::relative(entry.path(), repository).generic_string();
        if (entry.path().extension() == extension && wanted(path, fileText(entry.path()))) {
            files.push_back(path);
        }
    }
    // Directory iteration has no defined order; sorting keeps the suggested rows and the chosen
    // header the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

std::string backtickedList(const std::vector<std::string>& names, const std::string& fallback) {
    if (names.empty()) {
        // The fallback is a placeholder for the person who edits the table, shown when the search
        // found no file.
        return "`" + fallback + "`";
    }
    std::string list;
    for (const std::string& name : names) {
        list += (list.empty() ? "`" : ", `") + name + "`";
    }
    return list;
}

bool isSuitePath(const std::string& path) {
    // Position 6 is just past "tests/", so `tests/a_test.cpp` is a suite, while
    // `tests/doubles/a_test.cpp` is not.
    return path.rfind("tests/", 0) == 0 && path.find('/', 6) == std::string::npos &&
           endsWith(path, "_test.cpp");
}

// The row a shader export without one should get.
std::string suggestedRow(const std::string& shader) {
    // The closing bracket or comma after the name is part of the search, so a shader whose name
    // merely begins with this one does not match.
    const auto defines = [&](const std::string&, const std::string& text) {
        return text.find("KELO_SHADER_VERSION(" + shader + ")") != std::string::npos ||
               text.find("KELO_SHADER_EXPORTS(" + shader + ",") != std::string::npos;
    };
    const auto names = [&](const std::string& path, const std::string& text) {
        return isSuitePath(path) && containsWord(text, shader);
    };
    // Scans the source and test trees, which is slow, but the tests call it while building a
    // failure message, and GoogleTest evaluates that only when a check fails.
    return "| `" + shader + "` | " +
           backtickedList(filesWhere("KeloShaderSDK", ".cpp", defines), "SOURCE.cpp") + " | " +
           blockCell(shader) + " | " +
           backtickedList(filesWhere("tests", ".cpp", names), "tests/SUITE_test.cpp") + " |";
}

std::string headerDeclaring(const std::string& name) {
    // The name and the export mark must stand on the same line. A declaration spread over several
    // lines is not found and leads to the fallback text.
    const auto declares = [&](const std::string&, const std::string& text) {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (containsWord(line, name) && (line.find("EXPORT") != std::string::npos ||
                                             line.find("visibility(\"default\")") != std::string::npos)) {
                return true;
            }
        }
        return false;
    };
    const std::vector<std::string> headers = filesWhere("KeloShaderSDK", ".h", declares);
    // If several headers match, the first by path is named.
    return headers.empty() ? "the header that declares it" : headers.front();
}

const char* const shaderRowForm = "| `export` | `source file` | `Parameters` (`KELO_..._PARAMETERS`) or none "
                                  "| `tests/suite_test.cpp`, ... |";

TEST(ExportTable, EveryShaderExportOfTheLibraryHasARow) {
    // Without this check, a library that yields no shaders would pass the loop below unnoticed.
    ASSERT_FALSE(libraryExports().shaders.empty());
    std::set<std::string> listed;
    for (const TableRow& row : tableRows("Export")) {
        // A set hides repeated rows; those are caught by the next test.
        listed.insert(row.name(0));
    }
    for (const std::string& shader : libraryExports().shaders) {
        EXPECT_EQ(listed.count(shader), 1u) << tableName << " has no row for the shader export " << shader
                                            << "; add this row to its shader table (and check the suites):\n"
                                            << suggestedRow(shader);
    }
}

TEST(ExportTable, EveryRowNamesAShaderOfTheLibraryOnce) {
    std::set<std::string> seen;
    for (const TableRow& row : tableRows("Export")) {
        // ASSERT ends the test at the first malformed row, while the EXPECT checks below go on and
        // report one fault per row after another.
        ASSERT_EQ(row.cells.size(), 4u) << row.where << ": a row of the shader table reads\n"
                                        << shaderRowForm;
        const std::string shader = row.name(0);
        EXPECT_EQ(libraryExports().shaders.count(shader), 1u)
            << row.where << ": the library exports no shader " << shader << " (no " << shader
            << "_version); correct the name or remove the row";
        // `insert` reports false for a name already present, which marks the second row.
        EXPECT_TRUE(seen.insert(shader).second) << row.where << ": a second row for " << shader;
    }
}

TEST(ExportTable, RowsNameTheDefiningSourceItsParameterBlockAndExistingSuites) {
    for (const TableRow& row : tableRows("Export")) {
        // Cells 1 to 3 are read below, so a shorter row has to stop the test here.
        ASSERT_EQ(row.cells.size(), 4u) << row.where << ": a row of the shader table reads\n"
                                        << shaderRowForm;
        const std::string shader = row.name(0);
        if (libraryExports().shaders.count(shader) == 0) {
            continue; // reported by EveryRowNamesAShaderOfTheLibraryOnce
        }
        const std::string source = row.name(1);
        EXPECT_TRUE(fs::is_regular_file(repository / source)) << row.where << ": no source file " << source;
        // Looks for the name as a word anywhere in the source, which is looser than the macro
        // search behind the suggested row.
        EXPECT_TRUE(containsWord(fileText(repository / source), shader))
            << row.where << ": " << source << " does not define " << shader << "; the row should read\n"
            << suggestedRow(shader);
        // Compares the cell as written, backticks included, because blockCell builds its text with
        // them.
        EXPECT_EQ(row.cells[2], blockCell(shader)) << row.where << ": keloDeclaredShaders.h gives " << shader
                                                   << " the parameter block " << blockCell(shader);
        const std::vector<std::string> suites = split(row.name(3), ',');
        // An empty cell gives no parts and a leading comma gives an empty first one; either way no
        // suite is named.
        EXPECT_FALSE(suites.empty() || suites[0].empty())
            << row.where << ": name the suites that test " << shader;
        for (const std::string& suite : suites) {
            EXPECT_TRUE(isSuitePath(suite) && fs::is_regular_file(repository / suite))
                << row.where << ": no test suite " << suite << " (tests/NAME_test.cpp)";
        }
    }
}

TEST(ExportTable, ToolkitExportsAreListedUnderTheHeaderThatDeclaresThem) {
    // Collects names across all rows, so one listed under two headers is reported as a duplicate.
    std::set<std::string> listed;
    for (const TableRow& row : tableRows("Header")) {
        ASSERT_EQ(row.cells.size(), 2u)
            << row.where << ": a row of the toolkit table reads | `header` | `name`, ... |";
        const std::string header = row.name(0);
        EXPECT_TRUE(fs::is_regular_file(repository / header)) << row.where << ": no header " << header;
        // A missing header reads as empty text, so its names are then reported as undeclared too.
        const std::string text = fileText(repository / header);
        for (const std::string& name : split(row.name(1), ',')) {
            EXPECT_TRUE(listed.insert(name).second) << row.where << ": " << name << " is listed twice";
            EXPECT_EQ(libraryExports().toolkit.count(name), 1u)
                << row.where << ": the library exports no toolkit function or data " << name;
            EXPECT_TRUE(containsWord(text, name))
                << row.where << ": " << header << " does not declare " << name;
        }
    }
    // The reverse direction: the loop above finds listed names the library lacks, and this one
    // finds exports that no row lists.
    for (const std::string& name : libraryExports().toolkit) {
        EXPECT_EQ(listed.count(name), 1u) << tableName << " does not list the toolkit export " << name
                                          << "; add `" << name << "` to the row of " << headerDeclaring(name);
    }
}

} // namespace
