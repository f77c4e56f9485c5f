// vornrender: the stand-in renderer's command line.
#include "export_listing.h"

#include <CLI/CLI.hpp>
#include <iostream>

int main(int argc, char** argv) {
    CLI::App app{"vornrender - the VornShaders stand-in renderer"};
    std::string exportsOf;
    app.add_option("--exports", exportsOf, "Load a shader library and list what it exports")->required();
    CLI11_PARSE(app, argc, argv);
    return vorn::cli::listLibraryExports(exportsOf, std::cout, std::cerr);
}
