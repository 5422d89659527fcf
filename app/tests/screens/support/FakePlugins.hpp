/*
 * Test doubles for the embedding platform plugins. Each fake exposes public fields that a test
 * sets beforehand and reads back afterwards. The window manager logs every call as a text line,
 * can throw on a chosen prefix, and tracks the full-screen, maximized and minimized states. The
 * screen info returns a fixed display list and cursor, and the file picker hands out prepared
 * answers in order. The URL opener logs what it was given, package info returns a set version or
 * throws, and the key-value store points at a given file. No coroutine here awaits anything; each
 * one finishes in the same call.
 */
#pragma once

#include <embedding/plugins/FilePicker.hpp>
#include <embedding/plugins/KeyValueStore.hpp>
#include <embedding/plugins/PackageInfo.hpp>
#include <embedding/plugins/ScreenInfo.hpp>
#include <embedding/plugins/UrlOpener.hpp>
#include <embedding/plugins/WindowManager.hpp>

#include <QList>
#include <QQueue>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace app::testing {

/// Records every call by name ("setSize 1100x750") in order; reports the window states a
/// test sets, and turns them off when asked to; throws from the call named in `failOn`.
class RecordingWindowManager final : public embedding::WindowManager {
public:
    QStringList calls;
    bool fullScreen = false;
    bool maximized = false;
    bool minimized = false;
    // Compared as a prefix of the recorded line, so "set" fails setSize, setTitle, setFullScreen
    // and every other set call.
    QString failOn;

    // The call is appended before the failOn check, so a refused call still shows in `calls`.
    QCoro::Task<void> ensureInitialized() override { co_return record("ensureInitialized"); }
    QCoro::Task<void> waitUntilReadyToShow() override { co_return record("waitUntilReadyToShow"); }
    QCoro::Task<void> setTitleBarStyle(embedding::TitleBarStyle style, bool buttons) override {
        co_return record(QStringLiteral("setTitleBarStyle %1 %2")
                             .arg(style == embedding::TitleBarStyle::normal ? "normal" : "hidden",
                                  buttons ? "buttons" : "no-buttons"));
    }
    // Each state query is logged too, so a test can check that a state was read before it was
    // changed.
    QCoro::Task<bool> isFullScreen() override {
        record("isFullScreen");
        co_return fullScreen;
    }
    QCoro::Task<void> setFullScreen(bool on) override {
        record(QStringLiteral("setFullScreen %1").arg(on));
        fullScreen = on;
        co_return;
    }
    QCoro::Task<bool> isMaximized() override {
        record("isMaximized");
        co_return maximized;
    }
    // Clears the flag, so a later isMaximized answers false; restore does the same for minimized.
    QCoro::Task<void> unmaximize() override {
        record("unmaximize");
        maximized = false;
        co_return;
    }
    QCoro::Task<bool> isMinimized() override {
        record("isMinimized");
        co_return minimized;
    }
    QCoro::Task<void> restore() override {
        record("restore");
        minimized = false;
        co_return;
    }
    QCoro::Task<void> setSize(QSize size) override {
        co_return record(QStringLiteral("setSize %1x%2").arg(size.width()).arg(size.height()));
    }
    QCoro::Task<void> center() override { co_return record("center"); }
    QCoro::Task<void> setMinimumSize(QSize size) override {
        co_return record(QStringLiteral("setMinimumSize %1x%2").arg(size.width()).arg(size.height()));
    }
    QCoro::Task<void> setBackgroundColor(QColor color) override {
        // HexArgb keeps the alpha, e.g. opaque black is logged as "#ff000000".
        co_return record(QStringLiteral("setBackgroundColor %1").arg(color.name(QColor::HexArgb)));
    }
    QCoro::Task<void> setSkipTaskbar(bool skip) override { co_return record(QStringLiteral("setSkipTaskbar %1").arg(skip)); }
    QCoro::Task<void> setTitle(QString title) override { co_return record(QStringLiteral("setTitle ") + title); }
    QCoro::Task<void> show() override { co_return record("show"); }
    QCoro::Task<void> focus() override { co_return record("focus"); }

private:
    void record(const QString& call) {
        calls.append(call);
        // The emptiness check matters: every string starts with an empty prefix, so without it an
        // unset failOn would refuse every call.
        if (!failOn.isEmpty() && call.startsWith(failOn)) {
            throw std::runtime_error(("window manager refused: " + call).toStdString());
        }
    }
};

/// One 1920×1080 display, or those a test sets, and a pointer where the test puts it.
class FakeScreenInfo final : public embedding::ScreenInfo {
public:
    // One display named "main" whose two rectangles both cover 1920×1080 at the origin.
    QList<embedding::DisplayInfo> all{{QStringLiteral("main"), QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080), true}};
    QPoint cursor{100, 100};

    QList<embedding::DisplayInfo> displays() const override { return all; }
    QPoint cursorPosition() const override { return cursor; }
};

/// Answers pickers from queues the test fills (an empty queue answers "cancelled"), and
/// counts the calls.
class FakeFilePicker final : public embedding::FilePicker {
public:
    QQueue<QStringList> imageAnswers;
    QQueue<std::optional<QString>> folderAnswers;
    int imageCalls = 0;
    int folderCalls = 0;
    bool fail = false;

    // The call is counted before the fail check, so failed attempts still show in imageCalls.
    QCoro::Task<QStringList> pickImages(QWidget*) override {
        ++imageCalls;
        if (fail) {
            throw std::runtime_error("picker failed");
        }
        // Answers are taken first-in, first-out; once the queue is empty every call gets an empty
        // list.
        co_return imageAnswers.isEmpty() ? QStringList() : imageAnswers.dequeue();
    }
    QCoro::Task<std::optional<QString>> pickFolder(QWidget*) override {
        ++folderCalls;
        if (fail) {
            throw std::runtime_error("picker failed");
        }
        // An empty queue gives nullopt, the same answer as a cancelled folder dialog.
        co_return folderAnswers.isEmpty() ? std::nullopt : folderAnswers.dequeue();
    }
};

/// Records what was asked to open; `canOpen` decides canLaunch's answer.
class RecordingUrlOpener final : public embedding::UrlOpener {
public:
    bool canOpen = true;
    QList<QUrl> asked;
    QList<QUrl> launched;
    QStringList openedPaths;

    // canLaunch and launch both answer canOpen, while openPath always answers true.
    QCoro::Task<bool> canLaunch(QUrl url) override {
        asked.append(url);
        co_return canOpen;
    }
    QCoro::Task<bool> launch(QUrl url) override {
        launched.append(url);
        co_return canOpen;
    }
    QCoro::Task<bool> openPath(QString path) override {
        openedPaths.append(path);
        co_return true;
    }
};

class FakePackageInfo final : public embedding::PackageInfo {
public:
    embedding::PackageVersion version{QStringLiteral("1.4.0"), QStringLiteral("42")};
    bool fail = false;

    // With `fail` set, read throws instead of returning `version`.
    QCoro::Task<embedding::PackageVersion> read() override {
        if (fail) {
            throw std::runtime_error("no package information");
        }
        co_return version;
    }
};

/// The store in a file the test chose.
class FixedKeyValueStore final : public embedding::KeyValueStore {
public:
    explicit FixedKeyValueStore(QString path) : m_path(std::move(path)) {}
    QString filePath() const override { return m_path; }

private:
    QString m_path;
};

}  // namespace app::testing
