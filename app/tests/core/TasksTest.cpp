/*
 * Tests the coroutine helpers. launch runs a task without waiting for it and passes any exception
 * to the uncaught-error handler. runInBackground runs work on another thread and resumes the
 * caller on its own thread. A Latch resumes its waiters when it is opened. ErrorCatcher replaces
 * the handler with one that records each error's description, and puts the previous handler back
 * when it is destroyed.
 */
#include <QTest>
#include <QThread>

// moc trips over the standard headers these pull in.
#ifndef Q_MOC_RUN
#include "core/async/Latch.hpp"
#include "core/async/Tasks.hpp"
#include "support/Await.hpp"

#include <stdexcept>
#endif

using namespace app;
using app::testing::await;

namespace {

// Yields before throwing, so the exception leaves the task on a later event loop turn, after
// launch has returned.
QCoro::Task<int> failLater(QString message) {
    co_await yieldToEventLoop();
    throw std::runtime_error(message.toStdString());
}

// Throws before its first suspension; co_return is there only to make the function a coroutine. An
// int is not a std::exception, so its description is "unknown error".
QCoro::Task<void> failAtOnce() {
    throw 42;  // not a std::exception
    co_return;
}

QCoro::Task<void> succeed(bool& done) {
    co_await yieldToEventLoop();
    done = true;
}

// Records what reaches the handler of uncaught errors while it lives.
class ErrorCatcher {
public:
    ErrorCatcher() {
        m_previous = setUncaughtErrorHandler([this](std::exception_ptr e) { m_errors.append(describeError(e)); });
    }
    ~ErrorCatcher() { setUncaughtErrorHandler(m_previous); }
    const QStringList& errors() const { return m_errors; }

private:
    UncaughtErrorHandler m_previous;
    QStringList m_errors;
};

}  // namespace

class TasksTest : public QObject {
    Q_OBJECT

private slots:
    void launchHandsAnExceptionToTheHandler() {
        ErrorCatcher catcher;
        launch(failLater("boom"));
        launch(failAtOnce());
        // QTRY waits for the failLater error, which arrives only after the event loop has run.
        QTRY_COMPARE(catcher.errors().size(), 2);
        QVERIFY(catcher.errors().contains("boom"));
        QVERIFY(catcher.errors().contains("unknown error"));
    }

    void launchOfATaskThatSucceedsReportsNothing() {
        ErrorCatcher catcher;
        bool done = false;
        launch(succeed(done));
        // succeed yields first, so done is still false right after launch.
        QVERIFY(!done);
        QTRY_VERIFY(done);
        // One more pass lets anything queued after the task ended run before the check that
        // nothing was reported.
        QCoreApplication::processEvents();
        QVERIFY(catcher.errors().isEmpty());
    }

    void defaultHandlerPrintsTheError() {
        // With no ErrorCatcher installed, the default handler prints a warning; QTest fails the
        // test if this exact message does not appear.
        QTest::ignoreMessage(QtWarningMsg, "Uncaught error: printed");
        reportUncaughtError(std::make_exception_ptr(std::runtime_error("printed")));
    }

    void backgroundWorkRunsOffTheMainThreadAndResumesOnIt() {
        QThread* const main = QThread::currentThread();
        QThread* workerThread = nullptr;
        QThread* resumedOn = nullptr;
        auto task = [&]() -> QCoro::Task<int> {
            auto work = [&]() {
                workerThread = QThread::currentThread();
                return 6 * 7;
            };
            const int value = co_await runInBackground(std::move(work));
            resumedOn = QThread::currentThread();
            co_return value;
        };
        // await runs the event loop until the task finishes, which lets the background result come
        // back to this thread.
        QCOMPARE(await(task()), 42);
        QVERIFY(workerThread != nullptr && workerThread != main);
        QCOMPARE(resumedOn, main);
    }

    void backgroundWorkRethrowsItsErrorHere() {
        auto task = []() -> QCoro::Task<void> {
            auto work = []() { throw std::out_of_range("gone"); };
            co_await runInBackground(std::move(work));
        };
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, await(task()));
    }

    void latchResumesItsWaitersWhenItOpens() {
        Latch latch;
        QStringList order;
        auto waiter = [&](QString name) -> QCoro::Task<void> {
            co_await latch.wait();
            order.append(name);
        };
        auto first = waiter("first");
        auto second = waiter("second");
        QVERIFY(order.isEmpty());
        // open resumes both waiters before it returns, in the order they waited, so the list is
        // checked without running the event loop.
        latch.open();
        QCOMPARE(order, (QStringList{"first", "second"}));
        auto late = waiter("late");  // an open latch does not suspend
        QCOMPARE(order.last(), QStringLiteral("late"));
        QVERIFY(late.isReady());
    }
};

QTEST_GUILESS_MAIN(TasksTest)
#include "TasksTest.moc"
