#pragma once

#include "ImageCodecs.hpp"

#include "embedding/Messenger.hpp"

#include <QString>
#include <QThreadPool>

#include <string_view>

namespace host {

/// Compresses one image into one format for App's compression channel, off the main thread.
class CompressionHandler {
public:
    static constexpr const char* kChannel = "com.orrindale.sablefin/compression";
    /// The reply for a file that was decoded but could not be written; sent as a value.
    static constexpr std::string_view kFailureReport = R"({"total": 1, "success": 0, "failed": 1, "files": []})";
    /// Enough threads for App's five files at once.
    static constexpr int kMinimumThreads = 5;
    /// The scheduling niceness of the work (the main thread keeps 0).
    static constexpr int kWorkerNiceness = 10;

    struct Target {
        ImageKind kind;
        QString extension;
        bool lossy;
    };

    CompressionHandler();
    /// Waits for the calls still running; their replies are dropped if the messenger is gone.
    ~CompressionHandler();
    CompressionHandler(const CompressionHandler&) = delete;
    CompressionHandler& operator=(const CompressionHandler&) = delete;

    /// Starts the work of one `compress` call and returns at once; the responder is answered
    /// exactly once, and the reply reaches the caller on the messenger's thread.
    void handle(const embedding::MethodCall& call, embedding::MethodResponder responder);

    /// The whole work of one call, on the calling thread.
    static embedding::MethodReply compressImage(const embedding::MethodCall& call);

    /// The output kind and extension for a format name, any case; PNG for anything unknown.
    static Target targetFor(const QString& format);
    /// `quality` / 100 kept within 0.01–1.0.
    static double clampedQuality(std::int64_t quality);
    /// The input's file name without its last extension, then "." and the extension.
    static QString outputNameFor(const QString& inputPath, const QString& extension);

    int maxThreadCount() const { return m_pool.maxThreadCount(); }

private:
    static void lowerThisThreadsPriority();

    QThreadPool m_pool;
};

/// Serves the compression channel on `messenger` with `handler`: `compress` is handled,
/// every other method answers not-implemented at once.
void openCompressionChannel(embedding::Messenger& messenger, CompressionHandler& handler);

}  // namespace host
