// The library's dynamic symbol table against the checked-in list of its
// exports: every built export is there, nothing else is, and what the list
// marks as not built yet is absent.
#include "library_exports.h"
#include "library_path.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// The names of a list file, one a line; blank lines and # comments skipped.
std::vector<std::string> listedNames(const char* path) {
    std::ifstream file(path);
    EXPECT_TRUE(file.good()) << path;
    std::vector<std::string> names;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line[0] != '#') {
            names.push_back(line);
        }
    }
    return names;
}

// The library's dynamic symbol table.
vorn::host::LibraryExports symbolTable() {
    vorn::host::LibraryExports table;
    std::string error;
    EXPECT_TRUE(vorn::host::readLibraryExports(VORN_LIBRARY_PATH, table, error)) << error;
    return table;
}

// What the toolchain adds to the table: the type information of
// standard-library classes that a debug build emits, and standard-library
// templates a sanitizer build does not inline.
bool isToolchainSymbol(const std::string& name) {
    return name.rfind("_ZTISt", 0) == 0 || name.rfind("_ZTSSt", 0) == 0 || name.rfind("_ZSt", 0) == 0;
}

TEST(LibraryExports, TheSymbolTableHoldsTheListedExportsThatAreBuiltAndNothingElse) {
    const std::vector<std::string> listed = listedNames(VORN_EXPORTS_LIST);
    const std::vector<std::string> notBuilt = listedNames(VORN_NOT_BUILT_LIST);
    const std::set<std::string> listedSet(listed.begin(), listed.end());
    const std::set<std::string> notBuiltSet(notBuilt.begin(), notBuilt.end());
    EXPECT_EQ(listedSet.size(), listed.size()) << "a name is listed twice";
    for (const std::string& name : notBuilt) {
        EXPECT_EQ(listedSet.count(name), 1u) << name << " is marked not built but is no export";
    }
    const vorn::host::LibraryExports table = symbolTable();
    std::set<std::string> exported(table.functions.begin(), table.functions.end());
    exported.insert(table.data.begin(), table.data.end());
    ASSERT_FALSE(exported.empty());
    for (const std::string& name : listed) {
        if (notBuiltSet.count(name) == 0) {
            EXPECT_EQ(exported.count(name), 1u) << name << " is not exported";
        } else {
            EXPECT_EQ(exported.count(name), 0u) << name << " is built: take it out of not_built_yet.txt";
        }
    }
    for (const std::string& name : exported) {
        if (!isToolchainSymbol(name)) {
            EXPECT_EQ(listedSet.count(name), 1u) << name << " is exported but is no export of the library";
        }
    }
}

// Nothing in the library throws: it takes in no function that starts an
// exception (throwing, the standard library's throw helpers, the operator new
// that throws). Its messages use kelo::reportError and kelo::reportWarning.
TEST(LibraryExports, TheLibraryStartsNoException) {
    const std::vector<std::string> imported = symbolTable().imports;
    ASSERT_FALSE(imported.empty());
    for (const std::string& name : imported) {
        const bool starts = name == "__cxa_throw" || name == "__cxa_allocate_exception" || name == "_Znwm" ||
                            name == "_Znam" || name.find("__throw_") != std::string::npos;
        EXPECT_FALSE(starts) << name;
    }
}

} // namespace
