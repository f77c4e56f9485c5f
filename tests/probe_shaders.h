// The probe shader library of tests/probe, opened once per suite. Suites that
// use it are listed in tests/probe_shaders.cmake, which gives them its path.
#pragma once

#include "shader_library.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

#ifndef VORN_PROBE_SHADERS_PATH
#error "list this suite in tests/probe_shaders.cmake"
#endif

inline const vorn::host::ShaderLibrary& probeShaders() {
    static const std::unique_ptr<vorn::host::ShaderLibrary> library = [] {
        std::string error;
        auto opened = vorn::host::ShaderLibrary::open(VORN_PROBE_SHADERS_PATH, error);
        EXPECT_NE(opened, nullptr) << error;
        return opened;
    }();
    return *library;
}

// Typed access to an export of the probe shaders, declared in a header of
// tests/probe: PROBE_EXPORT(probePrepareShadingState)(state(), false).
#define PROBE_EXPORT(name) reinterpret_cast<decltype(&name)>(probeShaders().symbol(#name))
