/*
 * Tests a container that creates the holder for each provider lazily, once per container. Derived
 * providers recompute from the values they watch, and listeners are tied to a QObject context. The
 * tests also cover notifications happening only on real change, factory overrides before first
 * use, refusal of a provider that depends on itself, and destroying the container while derived
 * values are still watched.
 */
#include "core/state/ProviderContainer.hpp"

#include <QSignalSpy>
#include <QTest>

using namespace app;

namespace {

// The counter starts at 1 in every new container, and other values are derived from that.
const Provider<StateValue<int>> counterProvider{"counterProvider", stateValueFactory(1)};

// Always twice the counter: 2 at start, 42 after the counter is set to 21.
const Provider<Derived<int>> doubledProvider{"doubledProvider",
                                             derivedFactory<int>([](DerivedRef& ref) { return ref.watch(counterProvider) * 2; })};

// Depends on the counter along two paths: through doubledProvider and directly.
const Provider<Derived<int>> differenceProvider{
    "differenceProvider",
    derivedFactory<int>([](DerivedRef& ref) { return ref.watch(doubledProvider) - ref.watch(counterProvider); })};

// A bool derived value, used to show that a derived holder signals only when its computed result
// flips.
const Provider<Derived<bool>> isEvenProvider{"isEvenProvider",
                                             derivedFactory<bool>([](DerivedRef& ref) { return ref.watch(counterProvider) % 2 == 0; })};

extern const Provider<Derived<int>> selfProvider;
// Watches its own value, so building it can never finish and has to be refused.
const Provider<Derived<int>> selfProvider{"selfProvider",
                                          derivedFactory<int>([](DerivedRef& ref) { return ref.watch(selfProvider); })};

}  // namespace

class ProviderContainerTest : public QObject {
    Q_OBJECT

private slots:
    // get returns the same holder for every call on one container. A second container builds its
    // own, so setting 5 in the first leaves the second at the initial 1.
    void makesEachProviderOnceAndOnlyOnFirstUse() {
        ProviderContainer container;
        QVERIFY(!container.contains(counterProvider));
        auto& first = container.get(counterProvider);
        QVERIFY(container.contains(counterProvider));
        QCOMPARE(&container.get(counterProvider), &first);

        ProviderContainer other;
        QVERIFY(&other.get(counterProvider) != &first);
        first.setState(5);
        QCOMPARE(other.read(counterProvider), 1);
    }

    void derivedValueFollowsItsSource() {
        ProviderContainer container;
        QCOMPARE(container.read(doubledProvider), 2);
        container.get(counterProvider).setState(21);
        QCOMPARE(container.read(doubledProvider), 42);
    }

    // Setting the value it already holds fires no listener, so the three calls produce two
    // notifications.
    void listenersSeeEveryChangeOnlyOnce() {
        ProviderContainer container;
        QList<int> seen;
        QObject context;
        container.listen(counterProvider, &context, [&](int value) { seen.append(value); });
        auto& counter = container.get(counterProvider);
        counter.setState(2);
        counter.setState(2);  // same value: no change
        counter.setState(3);
        QCOMPARE(seen, (QList<int>{2, 3}));
    }

    // The counter goes 1→2 (odd to even, signal), 2→4 (still even, none), then 4→5 (even to odd,
    // signal), for two signals in total.
    void derivedNotifiesOnlyWhenItsValueChanges() {
        ProviderContainer container;
        QSignalSpy spy(&container.get(isEvenProvider), &StateHolderBase::changed);
        auto& counter = container.get(counterProvider);
        counter.setState(2);  // odd -> even
        counter.setState(4);  // still even
        counter.setState(5);  // even -> odd
        QCOMPARE(spy.count(), 2);
        QCOMPARE(container.read(isEvenProvider), false);
    }

    // The difference reaches the counter both directly and through the doubled value. Each
    // listener must read a fully updated graph, where difference = 2c − c = c, and the difference
    // must be notified only once: 10 and 10, two entries in total.
    void listenerNeverSeesAHalfUpdatedGraph() {
        ProviderContainer container;
        QList<std::pair<int, int>> seen;  // (counter, difference) as a listener reads them
        QObject context;
        container.listen(differenceProvider, &context,
                         [&](int difference) { seen.append({container.read(counterProvider), difference}); });
        container.listen(counterProvider, &context,
                         [&](int counter) { seen.append({counter, container.read(differenceProvider)}); });
        container.get(counterProvider).setState(10);
        // difference = 2c - c = c, whatever order the updates reach the listeners in
        for (const auto& [counter, difference] : seen) {
            QCOMPARE(difference, counter);
        }
        QCOMPARE(seen.size(), 2);
    }

    // Once the context is destroyed, the listener is dropped, so setting 8 is not seen.
    void listenerStopsWithItsContext() {
        ProviderContainer container;
        int calls = 0;
        {
            QObject context;
            container.listen(counterProvider, &context, [&](int) { ++calls; });
            container.get(counterProvider).setState(7);
        }
        container.get(counterProvider).setState(8);
        QCOMPARE(calls, 1);
    }

    // The override makes the counter start at 99, so the doubled value is 198. A further override
    // after the counter has been built by that read throws logic_error.
    void overrideReplacesTheFactoryBeforeFirstUse() {
        ProviderContainer container;
        container.overrideProvider(counterProvider,
                                   [](ProviderContainer&) { return std::make_unique<StateValue<int>>(99); });
        QCOMPARE(container.read(doubledProvider), 198);
        QVERIFY_THROWS_EXCEPTION(std::logic_error,
                                 container.overrideProvider(counterProvider, [](ProviderContainer&) {
                                     return std::make_unique<StateValue<int>>(0);
                                 }));
    }

    // Besides throwing, the failed build must leave no entry behind for the provider.
    void providerThatNeedsItselfIsRefused() {
        ProviderContainer container;
        QVERIFY_THROWS_EXCEPTION(std::logic_error, container.get(selfProvider));
        QVERIFY(!container.contains(selfProvider));
    }

    void containerGoesWithDerivedValuesStillWatching() {
        auto container = std::make_unique<ProviderContainer>();
        // At start the difference is 2·1 − 1 = 1. The test passes if destroying the container,
        // with a derived value and a listener still attached, does not touch holders it has
        // already destroyed.
        QCOMPARE(container->read(differenceProvider), 1);
        QObject context;
        container->listen(differenceProvider, &context, [](int) {});
        container.reset();  // must not touch a holder it already destroyed
    }
};

QTEST_GUILESS_MAIN(ProviderContainerTest)
#include "ProviderContainerTest.moc"
