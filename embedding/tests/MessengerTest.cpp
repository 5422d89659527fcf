/*
 * Checks the Messenger and MethodChannel contract: whatever the handler does, each call gets
 * exactly one reply, later, on the event loop and on the caller's thread. Each test builds its own
 * Messenger and sends through a channel or directly. It then spins the event loop with
 * QTRY_VERIFY, processEvents or QCoro::waitFor before inspecting what the callback received. The
 * cases cover every reply kind, a missing handler and value round trips. They also cover handlers
 * that never answer or throw, double answers, answers after the messenger is destroyed, and the
 * separation of messengers.
 */
#include "embedding/MethodChannel.hpp"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <limits>
#include <optional>
#include <thread>

using namespace embedding;

namespace {

enum class Answer { Success, Error, NotImplemented, FromWorkerThread };

// Records the reply and the thread it arrived on.
struct Recorder {
    // calls counts every invocation, so a second delivery for the same call would show as 2.
    std::optional<MethodReply> reply;
    QThread* thread = nullptr;
    int calls = 0;

    ReplyCallback callback() {
        return [this](MethodReply r) {
            reply = std::move(r);
            thread = QThread::currentThread();
            ++calls;
        };
    }
};

}  // namespace

// Registers Answer so QTest data columns can hold it.
Q_DECLARE_METATYPE(Answer)

class MessengerTest : public QObject {
    Q_OBJECT

private slots:
    void replyArrivesLaterOnTheEventLoop_data() {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<int>("kind");
        QTest::newRow("success") << Answer::Success << int(MethodReply::Kind::Success);
        QTest::newRow("error") << Answer::Error << int(MethodReply::Kind::Error);
        QTest::newRow("not implemented") << Answer::NotImplemented << int(MethodReply::Kind::NotImplemented);
        // This row checks that a reply given off the main thread is still delivered on it.
        QTest::newRow("from a worker thread") << Answer::FromWorkerThread << int(MethodReply::Kind::Success);
    }
    void replyArrivesLaterOnTheEventLoop() {
        QFETCH(Answer, answer);
        QFETCH(int, kind);
        Messenger messenger;
        std::thread worker;
        MethodChannel channel(messenger, "com.orrindale.sablefin/compression");
        channel.setMethodCallHandler([&](const MethodCall&, MethodResponder responder) {
            switch (answer) {
            case Answer::Success:
                responder.success("done");
                break;
            case Answer::Error:
                responder.error("IO_ERROR", "cannot write", "details");
                break;
            case Answer::NotImplemented:
                responder.notImplemented();
                break;
            case Answer::FromWorkerThread:
                // The copied responder keeps the call open after the handler returns, so no
                // NO_REPLY is sent before the worker answers.
                worker = std::thread([responder]() { responder.success(true); });
                break;
            }
        });
        Recorder recorder;
        channel.invokeMethod("compress", {}, recorder.callback());
        QVERIFY(!recorder.reply);  // never inside the call
        QTRY_VERIFY(recorder.reply.has_value());
        // Only the worker row started a thread, and it must be joined before the std::thread is
        // destroyed.
        if (worker.joinable()) {
            worker.join();
        }
        QCOMPARE(int(recorder.reply->kind()), kind);
        // Even the worker row must report the test's thread here, since delivery is queued to the
        // messenger.
        QCOMPARE(recorder.thread, QThread::currentThread());
        QCOMPARE(recorder.calls, 1);
    }

    void channelWithoutHandlerAnswersNotImplemented() {
        Messenger messenger;
        MethodChannel channel(messenger, "com.sablefin/launch_at_login");
        Recorder recorder;
        channel.invokeMethod("isEnabled", {}, recorder.callback());
        QVERIFY(!recorder.reply);
        QTRY_VERIFY(recorder.reply.has_value());
        // With no handler on the channel, send answers notImplemented itself.
        QVERIFY(recorder.reply->isNotImplemented());

        channel.setMethodCallHandler([](const MethodCall&, MethodResponder r) { r.success(true); });
        QVERIFY(messenger.hasHandler("com.sablefin/launch_at_login"));
        // An empty handler removes the entry rather than storing it.
        channel.setMethodCallHandler({});
        QVERIFY(!messenger.hasHandler("com.sablefin/launch_at_login"));
    }

    void argumentsAndRepliesCarryEveryKindOfValue() {
        Messenger messenger;
        MethodChannel channel(messenger, "echo");
        channel.setMethodCallHandler([](const MethodCall& call, MethodResponder responder) {
            if (call.method != "echo") {
                responder.notImplemented();
                return;
            }
            responder.success(EncodableValue(call.arguments));
        });
        // One entry per kind of value, including the int64 maximum, a nested list and a nested
        // map; the echo must compare equal as a whole.
        const EncodableMap arguments{
            {"null", EncodableValue()},
            {"bool", EncodableValue(false)},
            {"int", EncodableValue(std::numeric_limits<std::int64_t>::max())},
            {"double", EncodableValue(70.0)},
            {"text", EncodableValue("inputPath")},
            {"list", EncodableValue(EncodableList{EncodableValue(1), EncodableValue("two")})},
            {"map", EncodableValue(EncodableMap{{"nested", EncodableValue(-1)}})},
        };
        // waitFor spins the event loop until the queued reply resumes the call.
        const MethodReply reply = QCoro::waitFor(channel.call("echo", arguments));
        QVERIFY(reply.isSuccess());
        const auto* echoed = reply.value().getIf<EncodableMap>();
        QVERIFY(echoed != nullptr);
        QVERIFY(*echoed == arguments);
        // 70 and 70.0 stay different kinds.
        QVERIFY(echoed->at("double").is<double>());
        QVERIFY(EncodableValue(70).is<std::int64_t>());
        QVERIFY(EncodableValue("text").is<std::string>());

        // A different method name takes the handler's notImplemented branch.
        QVERIFY(QCoro::waitFor(channel.call("other")).isNotImplemented());
    }

    void errorReplyCarriesCodeMessageAndDetails() {
        Messenger messenger;
        MethodChannel channel(messenger, "c");
        channel.setMethodCallHandler([](const MethodCall& call, MethodResponder responder) {
            const EncodableValue* input = call.argument("inputPath");
            if (input == nullptr || !input->is<std::string>()) {
                responder.error("INVALID_ARGS", "inputPath is required", EncodableValue(call.method));
                return;
            }
            responder.success(*input);
        });
        // Only quality is given, so the missing inputPath leads to the error branch, with the
        // method name as details.
        const MethodReply error = QCoro::waitFor(channel.call("compress", {{"quality", EncodableValue(80)}}));
        QVERIFY(error.isError());
        QCOMPARE(error.errorCode(), std::string("INVALID_ARGS"));
        QCOMPARE(error.errorMessage(), std::string("inputPath is required"));
        QVERIFY(error.errorDetails() == EncodableValue("compress"));
        // An error reply carries no value, so value() is null.
        QVERIFY(error.value().isNull());
    }

    void handlerThatNeverAnswersStillGetsAReply() {
        Messenger messenger;
        MethodChannel channel(messenger, "c");
        // The responder is dropped unanswered when the handler returns, so its state's destructor
        // sends NO_REPLY.
        channel.setMethodCallHandler([](const MethodCall&, MethodResponder) {});
        const MethodReply reply = QCoro::waitFor(channel.call("m"));
        QVERIFY(reply.isError());
        QCOMPARE(reply.errorCode(), std::string("NO_REPLY"));
    }

    void handlerThatThrowsAnswersWithAnError() {
        Messenger messenger;
        MethodChannel channel(messenger, "c");
        channel.setMethodCallHandler([](const MethodCall&, MethodResponder) { throw std::runtime_error("broken"); });
        // send catches the exception and answers HANDLER_FAILED with the exception's what() text.
        const MethodReply reply = QCoro::waitFor(channel.call("m"));
        QVERIFY(reply.isError());
        QCOMPARE(reply.errorCode(), std::string("HANDLER_FAILED"));
        QCOMPARE(reply.errorMessage(), std::string("broken"));
    }

    void onlyTheFirstAnswerCounts() {
        Messenger messenger;
        MethodChannel channel(messenger, "c");
        channel.setMethodCallHandler([](const MethodCall&, MethodResponder responder) {
            responder.success(1);
            QVERIFY(responder.answered());
            // Ignored, because the responder has already answered.
            responder.error("LATE");
        });
        Recorder recorder;
        channel.invokeMethod("m", {}, recorder.callback());
        QTRY_VERIFY(recorder.reply.has_value());
        // Lets any second queued reply run before counting.
        QCoreApplication::processEvents();
        QCOMPARE(recorder.calls, 1);
        QVERIFY(recorder.reply->isSuccess());
    }

    void answerAfterTheMessengerIsGoneIsDropped() {
        auto messenger = std::make_unique<Messenger>();
        std::optional<MethodResponder> kept;
        // The responder copy outlives the messenger, keeping its state and the shared route alive.
        messenger->setHandler("c", [&](const MethodCall&, MethodResponder responder) { kept = responder; });
        Recorder recorder;
        messenger->send("c", {"m", {}}, recorder.callback());
        // The messenger's destructor clears the route's target, so the later answer finds nothing
        // to post to.
        messenger.reset();
        std::thread([&]() { kept->success(true); }).join();
        // Already answered, so destroying the last copy sends no NO_REPLY either.
        kept.reset();
        QCoreApplication::processEvents();
        QCOMPARE(recorder.calls, 0);
    }

    void messengersAreIndependent() {
        Messenger first;
        Messenger second;
        first.setHandler("c", [](const MethodCall&, MethodResponder r) { r.success(1); });
        MethodChannel onSecond(second, "c");
        // The handler lives only on first; the same channel name on second has none.
        QVERIFY(QCoro::waitFor(onSecond.call("m")).isNotImplemented());
    }
};

QTEST_GUILESS_MAIN(MessengerTest)
#include "MessengerTest.moc"
