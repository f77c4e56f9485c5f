#include "keloVornState.h"

void keloFatal(const std::string& text) {
    mi_fatal("%s", text.c_str());
}

void keloError(const std::string& text) {
    mi_error("%s", text.c_str());
}

void keloWarning(const std::string& text) {
    mi_warning("%s", text.c_str());
}

void keloInfo(const std::string& text) {
    mi_info("%s", text.c_str());
}
