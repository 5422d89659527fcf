#pragma once

#include <QString>

namespace app::testing {

/// Writes a small photo-like picture (gradients with grain) in `format` ("PNG", "JPEG")
/// at `path`; returns `path`. Fails the program when it cannot be written.
QString writeTestImage(const QString& path, const char* format = "PNG", int width = 48, int height = 32);

/// The real engine and the folder of fake engine programs.
QString realEnginePath();
QString fakeEngine(const QString& name);

/// Whether the real engine of this build writes PNG output (asked once per program).
bool engineWritesPng();
/// The text of the skip for tests that need PNG output from the engine.
inline constexpr const char* kNoPngOutput = "the engine of this build writes no PNG output yet";

}  // namespace app::testing
