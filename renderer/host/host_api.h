// Visibility of the stand-in renderer's C++ classes that tests and the CLI use.
#pragma once

#ifndef VORN_HOST_API
#define VORN_HOST_API __attribute__((visibility("default")))
#endif
