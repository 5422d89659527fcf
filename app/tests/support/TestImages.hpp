#pragma once

#include <QString>

namespace app::testing {

/// Writes a small photo-like picture (gradients with grain) in `format` ("PNG", "JPEG")
/// at `path`; returns `path`. Fails the program when it cannot be written.
QString writeTestImage(const QString& path, const char* format = "PNG", int width = 48, int height = 32);

/// The real engine and the folder of fake engine programs.
QString realEnginePath();
QString fakeEngine(const QString& name);

/// A program that starts an engine run and quits while it runs.
QString engineRunChild();

}  // namespace app::testing
