#pragma once

#include <QtGlobal>

namespace embedding {
class AppView;
}

/// `App`'s entry: the view calls it once, on the event-loop turn after it was made, with
/// itself as the runtime (messenger and plugin registry). It starts the application in the
/// view and returns at once; the start-up goes on on the event loop.
///
///     auto* view = new embedding::AppView(&sablefinAppMain);   // host linking libApp.so
///     auto* view = new embedding::AppView();                    // or found by name in libApp.so
extern "C" Q_DECL_EXPORT void sablefinAppMain(embedding::AppView& view);
