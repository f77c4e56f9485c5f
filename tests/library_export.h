// Typed access to an export of the shader library under test, inside a
// HostTest: LIBRARY_EXPORT(getFrameBufferInfo)(state(), &table, &records).
// The type comes from the export's declaration in the SDK headers.
#pragma once

#define LIBRARY_EXPORT(name) reinterpret_cast<decltype(&name)>(library().symbol(#name))
